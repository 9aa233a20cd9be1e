// Method 0x89: LZ77 symbols coded with the adaptive range decoder.
//
// The symbols are those of the LZMA family: literals in bit trees with the
// previous byte as context (matched literals right after a match), twelve
// coder states, four recent distances, lengths in low/mid/high trees,
// distance slots with reversed low bits. Its own points: decisions compare
// the bit with the decision value D of the model type; the recent distances
// start as 1, 2, 3, 4; high-length symbols 249..255 extend the length with
// further bits, without upper limit; model types 5 and 9 code 6 align bits
// in a tree and confirm a repeat of rep3 with a flag of its own; there is no
// end marker, the decode stops at the declared size.
//
// Safety: every decoded distance is checked against the bytes written where
// it is decoded; lengths beyond 32 bits saturate (any saturated copy is cut
// at the end); the copy is cut at the declared size. The range decoder stops
// at the source end. One work area (the probability array) is allocated
// per decode, its size fixed by lc + lp <= 13, and released on every path.
#include "lz_copy.h"
#include "methods.h"
#include "range_decoder.h"
#include "rcm_model.h"

#include <bit>
#include <memory>
#include <new>

namespace t01 {

namespace {

using namespace rcm;

constexpr std::uint8_t next_state_after_literal[12] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 4, 5};

// A length code that does not fit 32 bits: longer than any output.
constexpr std::uint32_t length_saturated = 0xFFFFFFFFu;

// lc <= 8 and lp <= 5 bound the array, whatever the parameter byte.
constexpr std::size_t max_cells = cell_count(1u << 13);
static_assert(max_cells * sizeof(prob_cell) < 16u * 1024 * 1024);

struct rcm_decoder {
    rc_context x;
    const model* m;
    prob_params* cls[class_count];  // the record of each class
    std::uint8_t* dst;
    std::uint32_t size;
    unsigned literal_group_shift;  // log2(step mask + 1): bits of a literal per record
};

// The decode loop and its helpers are instantiated twice: for model type 1
// (decision value 1, no countdowns, 4 align bits, no rep3 confirmation)
// and for model types 5 and 9. The coder state lives in a local of
// rcm_run that the helpers, all inlined, work on; it goes to memory only at
// a change point.
template <bool type1>
struct rcm_kind {
    static constexpr bool fixed = type1;
    static constexpr std::uint32_t D = type1 ? 1 : 0;
    static constexpr unsigned align_bits = type1 ? 4 : 6;
};

template <bool type1>
T01_HOT std::uint32_t rcm_length(rcm_decoder& d, range_decoder& rc, std::uint32_t kind, std::uint32_t ps) {
    using K = rcm_kind<type1>;
    rc_context& x = d.x;
    prob_cell* const cells = x.cells;
    if (rc_bit<K::fixed>(rc, x, cells + len_choice(kind), *d.cls[cls_len_choice]) != K::D)
        return rc_tree<K::fixed>(rc, x, cells + len_low_base(ps, kind), 3, 1, *d.cls[cls_len_low]) & 7;
    if (rc_bit<K::fixed>(rc, x, cells + len_choice2(kind), *d.cls[cls_len_choice]) != K::D)
        return rc_tree<K::fixed>(rc, x, cells + len_mid_base(ps, kind), 3, 1, *d.cls[cls_len_mid]);
    const std::uint32_t h =
        rc_tree<K::fixed>(rc, x, cells + len_high_base(kind), 8, 1, *d.cls[cls_len_high]) - 256;
    if (h <= 248) return 16 + h;
    const unsigned k = h - 248;  // 1..7
    std::uint32_t v;
    if (K::D == 0 && k <= 5)
        v = rc_tree<K::fixed>(rc, x, cells + len_ext_base(k), k, 1, *d.cls[cls_len_ext]);
    else
        v = rc_direct(rc, k, 1);
    const unsigned n = v - 1;  // 1..254
    // 263 + 2^n + n bits fits 32 bits up to n = 30; beyond, the count is cut
    // at the output end in any case and the bits are not needed.
    if (n > 30) return length_saturated;
    return 263 + rc_direct(rc, n, 1);
}

// The distance of a new match (rep0 - 1), below 2^32 for every slot.
template <bool type1>
T01_HOT std::uint32_t rcm_distance(rcm_decoder& d, range_decoder& rc, std::uint32_t len) {
    using K = rcm_kind<type1>;
    rc_context& x = d.x;
    prob_cell* const cells = x.cells;
    const std::uint32_t ls = len < 3 ? len : 3;
    const std::uint32_t slot =
        rc_tree<K::fixed>(rc, x, cells + slot_base(ls), 6, 1, *d.cls[ls < 3 ? cls_slot : cls_slot3]) & 63;
    if (slot < 4) return slot;
    const unsigned nb = (slot >> 1) - 1;
    const std::uint32_t base = (2 | (slot & 1)) << nb;
    if (slot < 14) {
        const std::uint32_t r = rc_tree<K::fixed>(rc, x, cells + dist_bits_base(slot), nb, 1,
                                                     *d.cls[nb < 4 ? cls_dist_bits : cls_dist_bits_hi]);
        return base + bit_reverse(r, nb);
    }
    const std::uint32_t hi = nb > K::align_bits ? rc_direct(rc, nb - K::align_bits, 0) : 0;
    const std::uint32_t r = rc_tree<K::fixed>(rc, x, cells + align_base, K::align_bits, 1, *d.cls[cls_align]);
    return base + (hi << K::align_bits) + bit_reverse(r, K::align_bits);
}

// A literal right after a match: its bits are coded against the bits of the
// byte at rep0 until the first one that differs; the rest is a plain tree.
// The bits of a literal use at most 9 records (the matched-bit record and
// one literal record per group of m + 1 bits); when none of them can reach
// a change point within 8 uses, nor needs its limits, the 8 bits run
// without branches on their values: each step picks its cell and record
// by whether the bits so far all matched. Otherwise bit by bit as written.
template <bool type1>
T01_HOT std::uint32_t rcm_matched_literal(rcm_decoder& d, range_decoder& rc, std::uint32_t c,
                                          std::uint32_t match_byte) {
    using K = rcm_kind<type1>;
    rc_context& x = d.x;
    const std::uint32_t step = d.m->literal_mode >> 4;
    prob_cell* const bits = x.cells + matched_bit(d.m->contexts, c, 0, 0);
    prob_cell* const plain = x.cells + literal_base(c);
    prob_params& mr = *d.cls[cls_matched_literal];
    prob_params* const lit = x.rec + rec_literal;

    const unsigned group_shift = d.literal_group_shift;
    bool free_run = true;
    bool usual = true;  // every record involved at s = 5, t = 5
    if (!K::fixed) {
        auto free8 = [](const prob_params& r) { return !r.may_need_clamp && (r.countdown == 0 || r.countdown > 8); };
        auto at55 = [](const prob_params& r) { return r.t == fixed_t && r.qmask == fixed_qmask; };
        free_run = free8(mr);
        usual = at55(mr);
        for (unsigned i = 0; i < (8u >> group_shift); ++i) {
            free_run = free_run && free8(lit[i]);
            usual = usual && at55(lit[i]);
        }
    }
    if (free_run && usual) {
        // As in rc_tree_bits: one byte per bit at most once the range has
        // been normalised for the first one.
        rc_normalize(rc.range, rc.code, rc.cur, rc.end);
        if (rc.end - rc.cur >= 8) {
            std::uint32_t range = rc.range, code = rc.code;
            const std::uint8_t* cur = rc.cur;
            std::uint32_t q = 1;
            std::uint32_t matching = ~0u;  // all ones while every bit so far matched
            unsigned matched_bits = 0;     // bits coded with the matched-bit record
            for (unsigned i = 0; i < 8; ++i) {
                if (range <= 0xFFFFFFu) {
                    range <<= 8;
                    code = (code << 8) | *cur++;
                }
                const std::uint32_t mb = (match_byte >> (7 - i)) & 1;
                prob_cell* const cell = matching ? bits + 2 * q + mb : plain + q;
                matched_bits += matching & 1;
                const std::uint32_t p = *cell;
                std::uint32_t np;
                const std::uint32_t one = 1 & rc_split(range, code, rc_bound<K::fixed>(range, p), np,
                                                       p + (((prob_top - p) >> fixed_t) & fixed_qmask),
                                                       p - ((p >> fixed_t) & fixed_qmask));
                *cell = static_cast<prob_cell>(np);
                matching &= 0u - (1 ^ one ^ mb);
                q = 2 * q + one;
            }
            if (!K::fixed) {
                if (mr.countdown != 0) mr.countdown -= matched_bits;
                for (unsigned i = matched_bits; i < 8; ++i)
                    if (lit[i >> group_shift].countdown != 0) --lit[i >> group_shift].countdown;
            }
            rc.range = range;
            rc.code = code;
            rc.cur = cur;
            return q & 0xFF;
        }
    }
    if (free_run) {
        range_decoder coder = rc;
        std::uint32_t q = 1;
        std::uint32_t matching = ~0u;  // all ones while every bit so far matched
        unsigned matched_bits = 0;     // bits coded with the matched-bit record
        for (unsigned i = 0; i < 8; ++i) {
            const std::uint32_t mb = (match_byte >> (7 - i)) & 1;
            prob_cell* const cell = matching ? bits + 2 * q + mb : plain + q;
            const prob_params& r = matching ? mr : lit[i >> group_shift];
            matched_bits += matching & 1;
            const std::uint32_t bit = rc_step<K::fixed>(coder, cell, *cell, r.t, r.qmask);
            matching &= 0u - (1 ^ bit ^ mb);
            q = 2 * q + bit;
        }
        // The uses, counted afterwards: none of the counts reaches 0 here.
        if (!K::fixed) {
            if (mr.countdown != 0) mr.countdown -= matched_bits;
            for (unsigned i = matched_bits; i < 8; ++i)
                if (lit[i >> group_shift].countdown != 0) --lit[i >> group_shift].countdown;
        }
        rc = coder;
        return q & 0xFF;
    }

    prob_params* r = lit;
    std::uint32_t q = 1;
    unsigned n = 8;
    for (;;) {
        const std::uint32_t mb = (match_byte >> (n - 1)) & 1;
        const std::uint32_t bit = rc_bit<K::fixed>(rc, x, bits + 2 * q + mb, mr);
        q = 2 * q + bit;
        --n;
        if (n == 0) break;
        if ((n & step) == 0) ++r;
        if (bit != mb) {
            q = rc_bits<K::fixed>(rc, x, plain, n | (step << 4), q, r);
            break;
        }
    }
    return q & 0xFF;
}

template <bool type1>
int rcm_run(rcm_decoder& d) {
    using K = rcm_kind<type1>;
    constexpr bool A = K::fixed;
    constexpr std::uint32_t D = K::D;
    rc_context& x = d.x;
    range_decoder rc = x.rc;
    prob_cell* const cells = x.cells;
    const model& m = *d.m;
    const std::uint32_t pb_mask = (1u << m.pb) - 1;
    const std::uint32_t lp_mask = (1u << m.lp) - 1;
    const unsigned lc = m.lc;
    const unsigned literal_mode = m.literal_mode;
    const bool literal_one_record = (literal_mode >> 4) == 7;
    std::uint8_t* const dst = d.dst;
    std::uint8_t* const oend = dst + d.size;
    const std::uint32_t size = d.size;
    prob_params& match0_rec = *d.cls[cls_match0];
    prob_params& match_rec = *d.cls[cls_match];
    prob_params& rep_rec = *d.cls[cls_rep_flags];
    prob_params& literal_rec = x.rec[rec_literal];

    std::uint32_t state = 0;
    std::uint32_t rep0 = 1, rep1 = 2, rep2 = 3, rep3 = 4;
    // After a match (until the next literal) the state is 7 or above.

    if (rc_bit<A>(rc, x, cells + match_flag(0, 0), match0_rec) == D) return 1;
    dst[0] = static_cast<std::uint8_t>(rc_bits<A>(rc, x, cells + literal_base(0), literal_mode, 1, &literal_rec));
    std::uint32_t pos = 1;

    while (pos < size) {
        const std::uint32_t ps = pos & pb_mask;
        if (rc_bit<A>(rc, x, cells + match_flag(ps, state), state == 0 ? match0_rec : match_rec) != D) {
            const std::uint32_t c = (std::uint32_t{dst[pos - 1]} >> (8 - lc)) | ((pos & lp_mask) << lc);
            const bool after_match = state >= 7;
            state = next_state_after_literal[state];
            std::uint32_t byte;
            if (after_match)
                byte = rcm_matched_literal<type1>(d, rc, c, dst[pos - rep0]);
            else if (literal_one_record)
                byte = rc_tree<A>(rc, x, cells + literal_base(c), 8, 1, literal_rec);
            else
                byte = rc_bits<A>(rc, x, cells + literal_base(c), literal_mode, 1, &literal_rec);
            dst[pos++] = static_cast<std::uint8_t>(byte);
            continue;
        }

        std::uint32_t count;
        if (rc_bit<A>(rc, x, cells + repeat_flag(state), rep_rec) != D) {
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            const std::uint32_t len = rcm_length<type1>(d, rc, 0, ps);
            state = state < 7 ? 7 : 10;
            const std::uint32_t dist = rcm_distance<type1>(d, rc, len);
            if (dist >= pos) return 1;  // rep0 = dist + 1 would reach before the start
            rep0 = dist + 1;
            count = len > length_saturated - 2 ? length_saturated : len + 2;
        } else {
            bool short_rep = false;
            if (rc_bit<A>(rc, x, cells + rep0_flag(state), rep_rec) != D) {
                short_rep = rc_bit<A>(rc, x, cells + long_rep0_flag(ps, state), rep_rec) == 0;
            } else if (rc_bit<A>(rc, x, cells + rep1_flag(state), rep_rec) != D) {
                const std::uint32_t t = rep1;
                rep1 = rep0;
                rep0 = t;
            } else if (rc_bit<A>(rc, x, cells + rep2_flag(state), rep_rec) != D) {
                const std::uint32_t t = rep2;
                rep2 = rep1;
                rep1 = rep0;
                rep0 = t;
            } else {
                if (!type1 && rc_bit<A>(rc, x, cells + rep3_confirm, x.rec[rec_rep3]) == 0) return 1;
                const std::uint32_t t = rep3;
                rep3 = rep2;
                rep2 = rep1;
                rep1 = rep0;
                rep0 = t;
            }
            if (short_rep) {
                count = 1;
                state = state < 7 ? 9 : 11;
            } else {
                const std::uint32_t len = rcm_length<type1>(d, rc, 1, ps);
                state = state < 7 ? 8 : 11;
                count = len > length_saturated - 2 ? length_saturated : len + 2;
            }
        }

        if (rep0 > pos) return 1;
        const std::uint32_t room = size - pos;
        if (count > room) count = room;
        copy_match(dst + pos, rep0, count, oend);
        pos += count;
    }
    return 0;
}

}  // namespace

int rcm_decode(byte_source src, std::uint8_t* dst, std::uint32_t size) {
    model_head head;
    if (!read_model_head(src, head)) return 1;
    model m;
    derive_model(head, m);
    std::unique_ptr<prob_cell[]> cells(new (std::nothrow) prob_cell[cell_count(m.contexts)]);
    if (!cells) return 1;
    start_model(m, cells.get());

    rcm_decoder d;
    d.x.rec = m.rec.data();
    d.x.cells = cells.get();
    d.m = &m;
    for (unsigned k = 0; k < class_count; ++k) d.cls[k] = &m.rec[m.cls[k]];
    d.dst = dst;
    d.size = size;
    d.literal_group_shift = static_cast<unsigned>(std::popcount(m.literal_mode >> 4));
    if (!rc_start(d.x.rc, src.at, src.end)) return 1;
    try {
        return head.type == 1 ? rcm_run<true>(d) : rcm_run<false>(d);
    } catch (const decode_abandoned&) {
        return 1;
    }
}

}  // namespace t01
