// Method 0x89: LZ77 symbols coded with the adaptive range decoder.
//
// The symbols. A literal is a bit tree with the previous byte (and the low
// bits of the position) as context; right after a match its bits are coded
// against those of the byte at the last distance until the first one that
// differs. A match takes a new distance or one of four recent ones (they
// start as 1, 2, 3, 4), or repeats one byte from the last distance. Lengths
// come from low, mid and high trees; high symbols 249..255 extend the
// length with further bits, without upper limit. A distance is a slot from
// a 6-bit tree and the slot's low bits, read least significant first
// (direct bits and an align tree for the large slots: 4 align bits in
// model type 1, 6 in types 5 and 9). Twelve coder states remember the kinds
// of the last symbols and pick the cells. Decisions compare the bit with
// the decision value D of the model type; model types 5 and 9 confirm a
// repeat of the fourth distance with a flag of its own. There is no end
// marker: the decode stops at the declared size.
//
// Usual and other records. Each use of a record first asks whether it is
// usual and cannot reach a change point within the bits it is about to
// code (DecoderRecord::fast_uses > n): then the bits take the constants of
// usual_s and usual_t and the uses are counted at once; otherwise they go
// out of line to rc_tree_any, which counts, runs change points and applies
// the record's own settings. Model type 1 never asks. Measured 2026-12 on
// the benchmark pieces (8 MiB of text, headers and i386 and x86-64 code):
// the usual path decodes at 80 to 160 MB/s, streams whose change points
// keep altering the records at about 45.
//
// Safety: every decoded distance is checked against the bytes written where
// it is decoded; lengths beyond 32 bits saturate, but all their bits are
// read (a saturated copy is cut at the end); the copy is cut at the
// declared size. The range decoder stops at the source end; the loops that
// read a byte per bit without a check run only where a check has found
// that many bytes left. One work area (the probability array) is allocated
// per decode, its size fixed by lc + lp <= 13, and released on every path.
#include "codec/range_lz/rcm_decode.h"

#include "codec/lz/lz_copy.h"
#include "codec/range_lz/rcm_model.h"
#include "codec/rangecoder/range_decoder.h"

#include <array>
#include <bit>
#include <memory>
#include <new>

namespace t01 {

namespace {

using namespace rcm;

// A length code that does not fit 32 bits: longer than any output.
constexpr std::uint32_t length_saturated = 0xFFFFFFFFu;

// lc <= 8 and lp <= 5 bound the array, whatever the parameter byte.
constexpr std::size_t max_cells = cell_count(1u << 13);
static_assert(max_cells * sizeof(ProbCell) < 16u * 1024 * 1024);

// The state of one decode, beside its probability array.
struct RcmContext {
    RcContext x;                                  // coder (between calls out of the loop), records, cells
    DecoderRecord* cls[class_count];              // the record of each class
    DecoderRecord* lit;                           // the first literal record (24)
    unsigned lit_groups;                          // records per literal: 1, 2, 4 or 8
    unsigned lit_group_shift;                     // log2 of the bits per literal record
    unsigned literal_mode;                        // bits and record step mask of the literal trees
    std::uint32_t contexts;                       // N
    std::uint8_t* dst;
    std::uint32_t size;
    std::uint32_t lc, lp_mask, pb_mask;
    std::array<DecoderRecord, record_count> rec;  // the 32 records, which x points to
};

// The change point of record `r` (its countdown has run out), as
// RcContext::change_point: a continue flag that must be 1, the change
// flag, and when that is 0 the new s (15 is refused) and t. Records 1, 2
// and 3, which code the change point itself, never have a countdown, so a
// change point never starts another; they are never usual records either
// (their fast_uses stay 0), so their countdown fields are the truth here.
void rc_reparam(RcContext& x, DecoderRecord& r) {
    const unsigned k = static_cast<unsigned>(&r - x.rec);
    if (!rc_bit(x.rc, x, x.cells + continue_flag, x.rec[rec_continue]))
        throw DecodeAbandoned{};
    const std::uint32_t keep =
        rc_bit(x.rc, x, x.cells + change_flag(k, r.params.last), x.rec[rec_change_flag]);
    r.params.last = static_cast<std::uint8_t>(keep);
    if (keep) return;
    std::uint32_t s = 1, v = 1;
    for (int i = 0; i < 4; ++i) s = 2 * s + rc_bit(x.rc, x, x.cells + new_s_base + s, x.rec[rec_new_st]);
    s &= 15;
    if (s == 15) throw DecodeAbandoned{};
    for (int i = 0; i < 4; ++i) v = 2 * v + rc_bit(x.rc, x, x.cells + new_t_base + v, x.rec[rec_new_st]);
    const std::uint32_t t = (((v & 15) - 1) & 15) + 1;  // 0 stands for 16
    if (s != r.params.s || t != r.params.t) r.may_need_clamp = true;
    rc_setparams(r.params, s, t);
}

// The decode loop and its helpers are instantiated twice: for model type 1
// (decision value 1, no countdowns, 4 align bits, no rep3 confirmation)
// and for model types 5 and 9. The coder state lives in a local of
// rcm_run that the helpers, all inlined, work on; it goes to memory only
// when a call leaves the loop (a change point may come, or a record is not
// usual).
template <bool type1>
struct RcmKind {
    static constexpr bool fixed = type1;
    static constexpr std::uint32_t D = type1 ? 1 : 0;
    static constexpr unsigned align_bits = type1 ? 4 : 6;
};

// A tree on any record (out of line); N as in rc_tree_any.
template <unsigned N>
inline std::uint32_t tree_any(RcmContext& d, RangeDecoder& rc, ProbCell* base, unsigned nbits, std::uint32_t start,
                              DecoderRecord& r) {
    d.x.rc = rc;
    const std::uint32_t v = rc_tree_any<N>(d.x, base, nbits, start, r);
    rc = d.x.rc;
    return v;
}

// A decision (a one-bit tree from node 0) on record r.
template <bool type1>
T01_HOT std::uint32_t decide(RcmContext& d, RangeDecoder& rc, ProbCell* cell, DecoderRecord& r) {
    if (type1) return rc_usual_bit<true>(rc, cell);
    if (rc_fast_for(r, 1)) {
        --r.fast_uses;
        return rc_usual_bit<false>(rc, cell);
    }
    return tree_any<1>(d, rc, cell, 1, 0, r);
}

// A tree of N bits from node 1 on record r.
template <bool type1, unsigned N>
T01_HOT std::uint32_t tree(RcmContext& d, RangeDecoder& rc, ProbCell* base, DecoderRecord& r) {
    if (type1) return rc_usual_tree<true>(rc, base, N);
    if (rc_fast_for(r, N)) {
        r.fast_uses -= N;
        return rc_usual_tree<false>(rc, base, N);
    }
    return tree_any<N>(d, rc, base, N, 1, r);
}

// A tree of n bits whose value is read through bit_reverse.
template <bool type1>
T01_HOT std::uint32_t tree_reverse(RcmContext& d, RangeDecoder& rc, ProbCell* base, unsigned n, DecoderRecord& r) {
    if (type1) return rc_usual_tree_reverse<true>(rc, base, n);
    if (rc_fast_for(r, n)) {
        r.fast_uses -= n;
        return rc_usual_tree_reverse<false>(rc, base, n);
    }
    return bit_reverse(tree_any<0>(d, rc, base, n, 1, r), n);
}

// Whether every literal record can take `bits` more bits each (adaptive).
inline bool literal_records_fast(const RcmContext& d, std::uint32_t bits) {
    for (unsigned i = 0; i < d.lit_groups; ++i)
        if (!rc_fast_for(d.lit[i], bits)) return false;
    return true;
}

// The literal tree with its mode (records stepping every m + 1 bits), from
// node q with n bits left and record r, bit by bit; out of line.
__attribute__((noinline)) std::uint32_t literal_slow(RcmContext& d, ProbCell* base, unsigned n, std::uint32_t q,
                                                     DecoderRecord* r) {
    const unsigned step = d.literal_mode >> 4;
    while (n != 0) {
        // Bits up to the next multiple of (step + 1) below n use record r.
        unsigned run = 1;
        while (run < n && ((n - run) & step) != 0) ++run;
        q = rc_tree_any<0>(d.x, base, run, q, *r);
        n -= run;
        if (n != 0) ++r;
    }
    return q;
}

template <bool type1>
T01_HOT std::uint32_t literal(RcmContext& d, RangeDecoder& rc, ProbCell* base) {
    if (type1) return rc_usual_tree<true>(rc, base, 8) & 0xFF;
    const std::uint32_t per = 1u << d.lit_group_shift;  // bits per record
    if (d.lit_groups == 1 ? rc_fast_for(d.lit[0], 8) : literal_records_fast(d, per)) {
        for (unsigned i = 0; i < d.lit_groups; ++i) d.lit[i].fast_uses -= per;
        return rc_usual_tree<false>(rc, base, 8) & 0xFF;
    }
    d.x.rc = rc;
    const std::uint32_t q = literal_slow(d, base, 8, 1, d.lit);
    rc = d.x.rc;
    return q & 0xFF;
}

// A literal right after a match, bit by bit as written; out of line
// (adaptive only).
__attribute__((noinline)) std::uint32_t matched_literal_slow(RcmContext& d, ProbCell* bits, ProbCell* plain,
                                                             std::uint32_t match_byte) {
    RcContext& x = d.x;
    const std::uint32_t step = d.literal_mode >> 4;
    DecoderRecord& mr = *d.cls[cls_matched_literal];
    DecoderRecord* r = d.lit;
    std::uint32_t q = 1;
    unsigned n = 8;
    for (;;) {
        const std::uint32_t mb = (match_byte >> (n - 1)) & 1;
        q = rc_tree_any<1>(x, bits + q + mb, 1, q, mr);  // cell bits + 2q + mb
        const std::uint32_t bit = q & 1;
        --n;
        if (n == 0) break;
        if ((n & step) == 0) ++r;
        if (bit != mb) return literal_slow(d, plain, n, q, r) & 0xFF;
    }
    return q & 0xFF;
}

// A literal right after a match: its bits are coded against the bits of the
// byte at rep0 until the first one that differs; the rest is a plain tree.
// The bits of a literal use at most 9 records (the matched-bit record and
// one literal record per group of m + 1 bits); when all of them are usual
// and none can reach a change point within 8 uses, the fast form below
// runs, otherwise bit by bit as written.
//
// Speed (measured 2026-12, 32-bit build, GCC 12): with the matching bits
// in a loop that leaves at the first bit that differs, then the tree loop,
// the 8 MiB piece of i386 code decodes at 116 MB/s in model type 9 (135
// in type 1; text at 124), against 101 (120; 119) with the 8 bits without
// branches, each picking its cell (and so loading it) after the bit
// before.
template <bool type1>
T01_HOT std::uint32_t matched_literal(RcmContext& d, RangeDecoder& rc, std::uint32_t c, std::uint32_t match_byte) {
    using K = RcmKind<type1>;
    ProbCell* const bits = d.x.cells + matched_bit(d.contexts, c, 0, 0);
    ProbCell* const plain = d.x.cells + literal_base(c);
    DecoderRecord& mr = *d.cls[cls_matched_literal];
    const unsigned group_shift = d.lit_group_shift;
    if (!type1 && !(rc_fast_for(mr, 8) && literal_records_fast(d, 1u << group_shift))) {
        d.x.rc = rc;
        const std::uint32_t q = matched_literal_slow(d, bits, plain, match_byte);
        rc = d.x.rc;
        return q;
    }
    std::uint32_t range = rc.range, code = rc.code;
    const std::uint8_t* cur = rc.cur;
    rc_normalize(range, code, cur, rc.end);
    std::uint32_t q = 1;
    unsigned matched_bits = 0;  // bits coded with the matched-bit record
    if (rc.end - cur >= 8) {
        // While the bits match, the cell of the next bit (if this one
        // matches too) is known before this bit is, so its load leaves the
        // chain from bit to bit; the first bit that differs leaves the loop
        // (one mispredicted branch a literal, against a load on the chain
        // of every bit), and the rest is the plain tree from node q.
        std::uint32_t mb = match_byte >> 7;
        std::uint32_t p = bits[2 + mb];
        for (;;) {
            const std::uint32_t qm = 2 * q + mb;  // q after this bit if it matches
            // The next bit's match bit and cell; after the last bit, a cell
            // of the block that is not used (& 511 keeps it inside).
            const std::uint32_t mb_next = ((match_byte << 1) >> (7 - matched_bits)) & 1;
            const std::uint32_t p_next = bits[(2 * qm + mb_next) & 511];
            const std::uint32_t mask = rc_split(range, code, rc_bound<K::fixed>(range, p));
            bits[2 * q + mb] = static_cast<ProbCell>(usual_update<K::fixed>(p, mask));
            ++matched_bits;
            if ((mask & 1) != mb) {
                q = 2 * q + (mask & 1);
                if (matched_bits < 8) q = rc_usual_tree_run<K::fixed>(range, code, cur, plain, q, 256);
                break;
            }
            q = qm;
            if (matched_bits == 8) break;
            p = p_next;
            mb = mb_next;
            if (range < rc_top) {
                range <<= 8;
                code = (code << 8) | *cur++;
            }
        }
    } else {
        // Near the source end, with a check before each byte: the same
        // bits without branches, each picking its cell by whether the bits
        // so far all matched.
        const std::uint32_t to_bits = static_cast<std::uint32_t>(bits - plain);
        std::uint32_t matching = ~0u;  // all ones while every bit so far matched
        for (unsigned i = 0; i < 8; ++i) {
            if (i != 0) rc_normalize_after_usual(range, code, cur, rc.end);
            const std::uint32_t mb = (match_byte >> (7 - i)) & 1;
            // plain + q, or bits + 2q + mb while the bits match
            ProbCell* const cell = plain + q + (matching & (to_bits + q + mb));
            matched_bits += matching & 1;
            const std::uint32_t p = *cell;
            const std::uint32_t mask = rc_split(range, code, rc_bound<K::fixed>(range, p));
            *cell = static_cast<ProbCell>(usual_update<K::fixed>(p, mask));
            const std::uint32_t one = mask & 1;
            matching &= 0u - (1 ^ one ^ mb);
            q = 2 * q + one;
        }
    }
    if (!type1) {
        mr.fast_uses -= matched_bits;
        for (unsigned i = matched_bits; i < 8; ++i) --d.lit[i >> group_shift].fast_uses;
    }
    rc.range = range;
    rc.code = code;
    rc.cur = cur;
    return q & 0xFF;
}

template <bool type1>
T01_HOT std::uint32_t rcm_length(RcmContext& d, RangeDecoder& rc, std::uint32_t kind, std::uint32_t ps) {
    using K = RcmKind<type1>;
    ProbCell* const cells = d.x.cells;
    if (decide<type1>(d, rc, cells + len_choice(kind), *d.cls[cls_len_choice]) != K::D)
        return tree<type1, 3>(d, rc, cells + len_low_base(ps, kind), *d.cls[cls_len_low]) & 7;
    if (decide<type1>(d, rc, cells + len_choice2(kind), *d.cls[cls_len_choice]) != K::D)
        return tree<type1, 3>(d, rc, cells + len_mid_base(ps, kind), *d.cls[cls_len_mid]);
    const std::uint32_t h = tree<type1, 8>(d, rc, cells + len_high_base(kind), *d.cls[cls_len_high]) - 256;
    if (h <= 248) return 16 + h;
    const unsigned k = h - 248;  // 1..7
    std::uint32_t v;
    if (K::D == 0 && k <= 5)
        v = tree_any<0>(d, rc, cells + len_ext_base(k), k, 1, *d.cls[cls_len_ext]);
    else
        v = rc_direct(rc, k, 1);
    const unsigned n = v - 1;  // 1..254
    // Every one of the n bits is read, however many: a new match's distance
    // comes behind them. 263 + 2^n + n bits fits 32 bits up to n = 30;
    // beyond, the value saturates (rc_direct keeps only the low 32 bits)
    // and the copy is cut at the output end in any case.
    const std::uint32_t bits = rc_direct(rc, n, 1);
    if (n > 30) return length_saturated;
    return 263 + bits;
}

// The distance of a new match (rep0 - 1), below 2^32 for every slot.
template <bool type1>
T01_HOT std::uint32_t rcm_distance(RcmContext& d, RangeDecoder& rc, std::uint32_t len) {
    using K = RcmKind<type1>;
    ProbCell* const cells = d.x.cells;
    const std::uint32_t ls = len < 3 ? len : 3;
    const std::uint32_t slot = tree<type1, 6>(d, rc, cells + slot_base(ls), *d.cls[ls < 3 ? cls_slot : cls_slot3]) & 63;
    if (slot < 4) return slot;
    const unsigned nb = (slot >> 1) - 1;
    const std::uint32_t base = (2 | (slot & 1)) << nb;
    if (slot < 14)
        return base + tree_reverse<type1>(d, rc, cells + dist_bits_base(slot), nb,
                                          *d.cls[nb < 4 ? cls_dist_bits : cls_dist_bits_hi]);
    const std::uint32_t hi = nb > K::align_bits ? rc_direct(rc, nb - K::align_bits, 0) : 0;
    return base + (hi << K::align_bits) + tree_reverse<type1>(d, rc, cells + align_base, K::align_bits, *d.cls[cls_align]);
}

// Out of line, so that its frame has the registers the tree loop needs.
template <bool type1>
__attribute__((noinline)) int rcm_run(RcmContext& d) {
    using K = RcmKind<type1>;
    constexpr std::uint32_t D = K::D;
    RangeDecoder rc = d.x.rc;
    ProbCell* const cells = d.x.cells;
    const std::uint32_t pb_mask = d.pb_mask;
    const std::uint32_t lp_mask = d.lp_mask;
    const unsigned lc = d.lc;
    std::uint8_t* const dst = d.dst;
    std::uint8_t* const oend = dst + d.size;
    const std::uint32_t size = d.size;
    DecoderRecord& match0_rec = *d.cls[cls_match0];
    DecoderRecord& match_rec = *d.cls[cls_match];
    DecoderRecord& rep_rec = *d.cls[cls_rep_flags];

    std::uint32_t state = 0;
    std::uint32_t rep0 = 1, rep1 = 2, rep2 = 3, rep3 = 4;

    if (decide<type1>(d, rc, cells + match_flag(0, 0), match0_rec) == D) return 1;
    dst[0] = static_cast<std::uint8_t>(literal<type1>(d, rc, cells + literal_base(0)));
    std::uint32_t pos = 1;

    while (pos < size) {
        const std::uint32_t ps = pos & pb_mask;
        if (decide<type1>(d, rc, cells + match_flag(ps, state), state == 0 ? match0_rec : match_rec) != D) {
            const std::uint32_t c = (std::uint32_t{dst[pos - 1]} >> (8 - lc)) | ((pos & lp_mask) << lc);
            const bool after_match = is_match_state(state);
            state = state_after_literal(state);
            std::uint32_t byte;
            if (after_match)
                byte = matched_literal<type1>(d, rc, c, dst[pos - rep0]);
            else
                byte = literal<type1>(d, rc, cells + literal_base(c));
            dst[pos++] = static_cast<std::uint8_t>(byte);
            continue;
        }

        std::uint32_t count;
        if (decide<type1>(d, rc, cells + repeat_flag(state), rep_rec) != D) {
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            const std::uint32_t len = rcm_length<type1>(d, rc, 0, ps);
            state = state_after_match(state);
            const std::uint32_t dist = rcm_distance<type1>(d, rc, len);
            if (dist >= pos) return 1;  // rep0 = dist + 1 would reach before the start
            rep0 = dist + 1;
            count = len > length_saturated - 2 ? length_saturated : len + 2;
        } else {
            bool short_rep = false;
            if (decide<type1>(d, rc, cells + rep0_flag(state), rep_rec) != D) {
                // Not against D: the format fixes this flag's meaning (0: one byte) in every model type.
                short_rep = decide<type1>(d, rc, cells + long_rep0_flag(ps, state), rep_rec) == 0;
            } else if (decide<type1>(d, rc, cells + rep1_flag(state), rep_rec) != D) {
                const std::uint32_t t = rep1;
                rep1 = rep0;
                rep0 = t;
            } else if (decide<type1>(d, rc, cells + rep2_flag(state), rep_rec) != D) {
                const std::uint32_t t = rep2;
                rep2 = rep1;
                rep1 = rep0;
                rep0 = t;
            } else {
                if (!type1 && tree_any<1>(d, rc, cells + rep3_confirm, 1, 0, d.x.rec[rec_rep3]) == 0) return 1;
                const std::uint32_t t = rep3;
                rep3 = rep2;
                rep2 = rep1;
                rep1 = rep0;
                rep0 = t;
            }
            if (short_rep) {
                count = 1;
                state = state_after_short_rep(state);
            } else {
                const std::uint32_t len = rcm_length<type1>(d, rc, 1, ps);
                state = state_after_rep(state);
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

int rcm_decode(ByteSource src, std::uint8_t* dst, std::uint32_t size) {
    ModelHead head;
    if (!read_model_head(src, head)) return 1;
    Model m;
    derive_model(head, m);
    std::unique_ptr<ProbCell[]> cells(new (std::nothrow) ProbCell[cell_count(m.contexts)]);
    if (!cells) return 1;
    start_model(m, cells.get());
    if (head.type == 1) {
        // The fixed arithmetic keeps p / 32 (see range_decoder.h).
        for (std::size_t i = 0; i < cell_count(m.contexts); ++i) cells[i] = static_cast<ProbCell>(cells[i] >> fixed_shift);
    }

    RcmContext d;
    for (unsigned k = 0; k < record_count; ++k) {
        d.rec[k] = {m.rec[k], false, 0};
        rc_refresh_fast_uses(d.rec[k]);
    }
    d.x.rec = d.rec.data();
    d.x.cells = cells.get();
    d.x.change_point = rc_reparam;
    for (unsigned k = 0; k < class_count; ++k) d.cls[k] = &d.rec[m.cls[k]];
    d.lit = &d.rec[rec_literal];
    d.lit_group_shift = static_cast<unsigned>(std::popcount(m.literal_mode >> 4));
    d.lit_groups = 8u >> d.lit_group_shift;
    d.literal_mode = m.literal_mode;
    d.contexts = m.contexts;
    d.dst = dst;
    d.size = size;
    d.lc = m.lc;
    d.lp_mask = (1u << m.lp) - 1;
    d.pb_mask = (1u << m.pb) - 1;
    if (!rc_start(d.x.rc, src.at, src.end)) return 1;
    try {
        return head.type == 1 ? rcm_run<true>(d) : rcm_run<false>(d);
    } catch (const DecodeAbandoned&) {
        return 1;
    }
}

}  // namespace t01
