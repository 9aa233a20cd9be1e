/*
 * Encodes literals, matches and repeats as range-coded bits while adapting the model after each
 * modelled bit. rcw_start writes the head and sets up the model, the symbol calls then follow in
 * data order, and rcw_finish flushes and hands over the output. The symbol functions break a
 * symbol into flags, trees and direct bits, and nearly all modelled bits pass through enc_bit,
 * which also inserts parameter changes when a record's countdown runs out. Position, coder state,
 * recent distances, cells and records are shared by all calls and must advance exactly as a
 * decoder advances them, so the order of the coded bits is part of the format.
 */
#include "codec/range_lz/rcm_writer.h"

#include "codec/rangecoder/range_decoder.h"

#include <algorithm>

namespace t01 {

namespace {

using namespace rcm;

// Declared ahead because enc_bit and write_change_point call each other. The recursion ends after
// one level: the change point codes with records 1 to 3, whose countdown is 0.
inline void enc_bit(RcmWriter& w, std::uint32_t cell, ProbParams& r, std::uint32_t bit);

// The rotation of ChangePolicy::cycle: every s from 0 to 14 appears and t
// runs through 1..16, 16 being written as 0.
void choose_cycle(RcmWriter& w, bool& change, unsigned& s, unsigned& t) {
    const std::uint32_t k = w.cycle_step++;
    change = k % 3 != 2;
    // The factors 7 and 5 share no divisor with 15 and 16, so s and t each run through their full
    // range. Step k = 3 gives s = 6 and t = 16, which the bound below cuts to t = 10.
    s = (k * 7) % 15;
    t = 1 + (k * 5) % 16;
    // Mostly s + t within 16, which leaves room between pmin and pmax; now
    // and then t = 16 (written as 0000) with s = 0, where it does not.
    if (s + t > 16) t = 16 - s;
    if (k % 11 == 4) {
        s = 0;
        t = 16;
    }
}

// Rare (once per record period): kept out of line so that enc_bit, which
// every symbol's bits go through, is small enough to inline.
[[gnu::noinline]] void write_change_point(RcmWriter& w, ProbParams& r) {
    // The record number comes from the address, so r must be an element of w.m.rec and not a copy.
    const unsigned k = static_cast<unsigned>(&r - w.m.rec.data());
    ++w.change_points;
    enc_bit(w, continue_flag, w.m.rec[rec_continue], 1);
    bool change = false;
    unsigned s = r.s, t = r.t;
    if (w.policy == ChangePolicy::cycle) choose_cycle(w, change, s, t);
    const std::uint32_t keep = change ? 0 : 1;
    // The flag is 1 for keep and 0 for change. Its cell depends on the record and on that record's
    // previous flag, so r.last may only be updated after the flag is coded.
    enc_bit(w, change_flag(k, r.last), w.m.rec[rec_change_flag], keep);
    r.last = static_cast<std::uint8_t>(keep);
    if (keep) return;
    ++w.changes;
    std::uint32_t node = 1;
    for (int i = 3; i >= 0; --i) {
        const std::uint32_t bit = (s >> i) & 1;
        enc_bit(w, new_s_base + node, w.m.rec[rec_new_st], bit);
        node = 2 * node + bit;
    }
    const std::uint32_t tv = t & 15;  // 16 is written as 0
    node = 1;
    for (int i = 3; i >= 0; --i) {
        const std::uint32_t bit = (tv >> i) & 1;
        enc_bit(w, new_t_base + node, w.m.rec[rec_new_st], bit);
        node = 2 * node + bit;
    }
    // Takes the real t, up to 16, rather than the 4-bit form that was written.
    rc_setparams(r, s, t);
}

inline void enc_bit(RcmWriter& w, std::uint32_t cell, ProbParams& r, std::uint32_t bit) {
    std::uint32_t p = w.cells[cell];
    // A record starting at countdown 1 with period 0x4000 meets a change point before its 1st bit,
    // then before its 16385th, and so on. The change point goes out ahead of the bit that triggers
    // it, and that bit already uses the new parameters.
    if (r.countdown != 0) {
        if (--r.countdown == 0) {
            write_change_point(w, r);
            r.countdown = r.period;
        }
        // The cell may hold a value outside the range of the current parameters. The clamped value
        // is used both for coding and as the start of the update below, so the two agree.
        p = prob_clamp(p, r);
    }
    rce_bit(w.rc, p, bit);
    w.cells[cell] = static_cast<ProbCell>(bit ? prob_after_one(p, r) : prob_after_zero(p, r));
}

// Returns a reference because classes can share a record, and its countdown must go on across all
// of them.
ProbParams& cls(RcmWriter& w, unsigned c) { return w.m.rec[w.m.cls[c]]; }

// The low `nbits` bits of v as a tree from node 1, one record.
void enc_tree(RcmWriter& w, std::uint32_t base, std::uint32_t v, unsigned nbits, ProbParams& r) {
    // For v = 5 and 3 bits, the bits 1, 0, 1 use the cells base + 1, base + 3 and base + 6.
    std::uint32_t node = 1;
    for (unsigned i = nbits; i-- > 0;) {
        const std::uint32_t bit = (v >> i) & 1;
        enc_bit(w, base + node, r, bit);
        node = 2 * node + bit;
    }
}

// A tree with a record step mask: `n` bits of v from node `node`.
void enc_tree_stepped(RcmWriter& w, std::uint32_t base, std::uint32_t v, unsigned n, std::uint32_t node,
                      unsigned step, unsigned record) {
    while (n != 0) {
        const std::uint32_t bit = (v >> (n - 1)) & 1;
        enc_bit(w, base + node, w.m.rec[record], bit);
        node = 2 * node + bit;
        --n;
        // The mask is tested against the number of bits left: 3 moves to the next record once,
        // with 4 bits left, 7 never does within 8 bits, and 0 does after each bit.
        if ((n & step) == 0 && n != 0) ++record;
    }
}

std::uint32_t reverse_bits(std::uint32_t v, unsigned n) { return bit_reverse(v, n); }

// A length symbol: its code (the copy count - 2) and, for codes of the
// extension (265 and above), its parts.
struct LengthSymbol {
    std::uint64_t code;
    LongLength ext;
};

// Bit 0 is the highest bit of the first byte.
bool long_length_bit(const LongLength& len, unsigned i) { return (len.bits[i / 8] >> (7 - i % 8)) & 1; }

// The count must be at least 2. Count 270 has code 268, so rest = 5 (binary 101), n = 2, v = 3 and
// k = 1, and the bits 0, 1 below the leading one are stored as 0x40.
LengthSymbol symbol_of_count(std::uint64_t count) {
    LengthSymbol s{count - 2, {}};
    if (s.code > 264) {
        // code = 263 + 2^n + (n bits), n >= 1, carried as v = n + 1 = 2^k + (k bits).
        const std::uint64_t rest = s.code - 263;
        const unsigned n = 63 - static_cast<unsigned>(__builtin_clzll(rest));
        s.ext.v = n + 1;
        s.ext.k = 31 - static_cast<unsigned>(__builtin_clz(s.ext.v));
        for (unsigned i = 0; i < n; ++i)
            if ((rest >> (n - 1 - i)) & 1) s.ext.bits[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    }
    return s;
}

// A saturated count stays above every length class, which is all its code
// is used for then.
LengthSymbol symbol_of_parts(const LongLength& len) { return {rcw_count(len) - 2, len}; }

// Counts 2 to 9 use the low tree, 10 to 17 the mid tree, and 18 and above the high tree. Bit 1 - D
// stops at a tree and D goes on to the next. ps has to be the position state at the start of the
// match, so callers take it before moving the position.
void enc_length(RcmWriter& w, std::uint32_t kind, std::uint32_t ps, const LengthSymbol& len) {
    const std::uint32_t D = w.m.decision;
    const std::uint64_t code = len.code;
    if (code < 8) {
        enc_bit(w, len_choice(kind), cls(w, cls_len_choice), 1 - D);
        enc_tree(w, len_low_base(ps, kind), static_cast<std::uint32_t>(code), 3, cls(w, cls_len_low));
        return;
    }
    enc_bit(w, len_choice(kind), cls(w, cls_len_choice), D);
    if (code < 16) {
        enc_bit(w, len_choice2(kind), cls(w, cls_len_choice), 1 - D);
        enc_tree(w, len_mid_base(ps, kind), static_cast<std::uint32_t>(code - 8), 3, cls(w, cls_len_mid));
        return;
    }
    enc_bit(w, len_choice2(kind), cls(w, cls_len_choice), D);
    if (code <= 264) {
        enc_tree(w, len_high_base(kind), static_cast<std::uint32_t>(code - 16), 8, cls(w, cls_len_high));
        return;
    }
    const LongLength& x = len.ext;
    // Plain codes end at tree value 264 - 16 = 248, so the values 249 and up are free to announce
    // an extension with k of 1 or more.
    enc_tree(w, len_high_base(kind), 248 + x.k, 8, cls(w, cls_len_high));
    // The trees for k up to 5 end at cell len_ext_base(5) + 31 = 1964, just below rep3_confirm.
    if (D == 0 && x.k <= 5)
        enc_tree(w, len_ext_base(x.k), x.v, x.k, cls(w, cls_len_ext));
    else
        rce_direct(w.rc, x.v, x.k);
    for (unsigned i = 0; i + 1 < x.v; ++i) rce_direct(w.rc, long_length_bit(x, i), 1);
}

// d is the distance minus 1. The length code picks the slot tree: counts 2, 3 and 4 have one each,
// longer ones share the fourth.
void enc_distance(RcmWriter& w, std::uint32_t d, std::uint64_t len_code) {
    const std::uint32_t ls = len_code < 3 ? static_cast<std::uint32_t>(len_code) : 3;
    std::uint32_t slot;
    if (d < 4) {
        slot = d;
    } else {
        const unsigned top = 31 - static_cast<unsigned>(__builtin_clz(d));
        slot = 2 * top + ((d >> (top - 1)) & 1);
    }
    enc_tree(w, slot_base(ls), slot, 6, cls(w, ls < 3 ? cls_slot : cls_slot3));
    if (slot < 4) return;
    const unsigned nb = (slot >> 1) - 1;
    // What remains after the top two bits, which the slot already tells. For d = 50 the slot is
    // 11, nb is 4 and r is 50 - 48 = 2, coded reversed as 4 so that the lowest bit comes first.
    const std::uint32_t r = d - ((2 | (slot & 1)) << nb);
    if (slot < 14) {
        enc_tree(w, dist_bits_base(slot), reverse_bits(r, nb), nb, cls(w, nb < 4 ? cls_dist_bits : cls_dist_bits_hi));
        return;
    }
    const unsigned align = w.m.head.type == 1 ? 4 : 6;
    // Slot 14 has 6 low bits, which the align tree takes whole when align is 6; then no direct
    // bits are left.
    if (nb > align) rce_direct(w.rc, r >> align, nb - align);
    enc_tree(w, align_base, reverse_bits(r & ((1u << align) - 1), align), align, cls(w, cls_align));
}

std::uint32_t pos_state(const RcmWriter& w) { return static_cast<std::uint32_t>(w.pos) & ((1u << w.m.pb) - 1); }

void enc_match_flag(RcmWriter& w, bool match) {
    const std::uint32_t D = w.m.decision;
    enc_bit(w, match_flag(pos_state(w), w.state), cls(w, w.state == 0 ? cls_match0 : cls_match), match ? D : 1 - D);
}

// The copy of a match, cut at the end of the data as the decoder cuts it.
void advance(RcmWriter& w, std::uint64_t count) {
    // The minimum is taken in 64 bits against the bytes left, so even a saturated count cannot
    // carry the position past the end.
    w.pos += static_cast<std::size_t>(std::min<std::uint64_t>(count, w.size - w.pos));
}

void new_match(RcmWriter& w, std::uint32_t dist, const LengthSymbol& len) {
    const std::uint32_t D = w.m.decision;
    const std::uint32_t ps = pos_state(w);
    enc_match_flag(w, true);
    enc_bit(w, repeat_flag(w.state), cls(w, cls_rep_flags), 1 - D);
    // Shifts from the oldest entry down, so that no distance is overwritten before it is moved;
    // the new one enters at the front once it is coded.
    w.rep[3] = w.rep[2];
    w.rep[2] = w.rep[1];
    w.rep[1] = w.rep[0];
    enc_length(w, 0, ps, len);
    w.state = state_after_match(w.state);
    enc_distance(w, dist - 1, len.code);
    w.rep[0] = dist;
    advance(w, len.code + 2);
}

// The index is coded as a chain of flags in which 1 - D stops: index 1 stops at the rep1 flag, 2
// at rep2, and 3 passes them all. The flags use the state from before this symbol, so the state
// moves only after the last of them.
void repeat(RcmWriter& w, unsigned index, const LengthSymbol& len) {
    const std::uint32_t D = w.m.decision;
    const std::uint32_t ps = pos_state(w);
    enc_match_flag(w, true);
    enc_bit(w, repeat_flag(w.state), cls(w, cls_rep_flags), D);
    if (index == 0) {
        enc_bit(w, rep0_flag(w.state), cls(w, cls_rep_flags), 1 - D);
        // This flag is a plain 1 whatever D is; rcw_short_rep writes 0 here.
        enc_bit(w, long_rep0_flag(ps, w.state), cls(w, cls_rep_flags), 1);
    } else {
        enc_bit(w, rep0_flag(w.state), cls(w, cls_rep_flags), D);
        // Saved before the shifts below overwrite its place. Only entries ahead of the chosen one
        // move back: with index 2, the distances a, b, c, d become c, a, b, d.
        const std::uint32_t dist = w.rep[index];
        if (index == 1) {
            enc_bit(w, rep1_flag(w.state), cls(w, cls_rep_flags), 1 - D);
        } else {
            enc_bit(w, rep1_flag(w.state), cls(w, cls_rep_flags), D);
            if (index == 2) {
                enc_bit(w, rep2_flag(w.state), cls(w, cls_rep_flags), 1 - D);
            } else {
                enc_bit(w, rep2_flag(w.state), cls(w, cls_rep_flags), D);
                if (w.m.head.type != 1) enc_bit(w, rep3_confirm, w.m.rec[rec_rep3], 1);
                w.rep[3] = w.rep[2];
            }
            w.rep[2] = w.rep[1];
        }
        w.rep[1] = w.rep[0];
        w.rep[0] = dist;
    }
    enc_length(w, 1, ps, len);
    w.state = state_after_rep(w.state);
    advance(w, len.code + 2);
}

}  // namespace

// Three bytes are enough for the longest head, so the reading cannot run short and the type byte
// alone decides the answer.
bool rcm_head_valid(const RcmHeadBytes& head) {
    const std::uint8_t raw[3] = {head.type_byte, head.param, head.flags};
    ByteSource src{raw, raw + 3};
    ModelHead mh{};
    return read_model_head(src, mh);
}

void rcw_start(RcmWriter& w, const RcmHeadBytes& head, const std::uint8_t* data, std::size_t size,
               ChangePolicy policy) {
    w = RcmWriter{};
    std::uint8_t raw[3] = {head.type_byte, 0, 0};
    std::size_t n = 1;
    // The parameter byte is written only when the type byte names no built-in one, and the flags
    // byte only for type 9, matching what read_model_head consumes.
    if ((head.type_byte >> 4) == 0) raw[n++] = head.param;
    if ((head.type_byte & 15) == 9) raw[n++] = head.flags;
    w.out.assign(raw, raw + n);
    w.head_size = n;
    ByteSource src{raw, raw + n};
    ModelHead mh{};
    // The head is read back the way the decoder reads it; callers build
    // valid ones (rcm_head_valid).
    read_model_head(src, mh);
    derive_model(mh, w.m);
    // The size depends on the contexts found by derive_model, and start_model then writes each of
    // these cells.
    w.cells.assign(cell_count(w.m.contexts), 0);
    start_model(w.m, w.cells.data());
    // Only the pointer is kept, so the data must stay in place until the last symbol is written.
    w.data = data;
    w.size = size;
    w.policy = policy;
    rce_start(w.rc, w.out, w.m.rmask);
}

void rcw_literal(RcmWriter& w) {
    enc_match_flag(w, false);
    const std::uint32_t prev = w.pos ? w.data[w.pos - 1] : 0;
    const std::uint32_t c =
        (prev >> (8 - w.m.lc)) | ((static_cast<std::uint32_t>(w.pos) & ((1u << w.m.lp) - 1)) << w.m.lc);
    // Taken before the state moves, since the new state no longer tells how this literal is coded.
    const bool after_match = is_match_state(w.state);
    w.state = state_after_literal(w.state);
    const std::uint32_t byte = w.data[w.pos];
    const unsigned step = w.m.literal_mode >> 4;
    if (!after_match) {
        enc_tree_stepped(w, literal_base(c), byte, 8, 1, step, rec_literal);
    } else {
        // Needs rep[0] to be between 1 and the current position.
        const std::uint32_t match_byte = w.data[w.pos - w.rep[0]];
        const std::uint32_t mbits = matched_bit(w.m.contexts, c, 0, 0);
        std::uint32_t q = 1;
        unsigned n = 8;
        unsigned record = rec_literal;
        for (;;) {
            const std::uint32_t mb = (match_byte >> (n - 1)) & 1;
            const std::uint32_t bit = (byte >> (n - 1)) & 1;
            enc_bit(w, mbits + 2 * q + mb, cls(w, cls_matched_literal), bit);
            q = 2 * q + bit;
            --n;
            if (n == 0) break;
            // The matched bits use their own class record, yet the literal record moves on with
            // them, so a switch to the plain tree continues with the record a plain literal would
            // use at that depth.
            if ((n & step) == 0) ++record;
            if (bit != mb) {
                enc_tree_stepped(w, literal_base(c), byte, n, q, step, record);
                break;
            }
        }
    }
    ++w.pos;
}

void rcw_match(RcmWriter& w, std::uint32_t dist, std::uint64_t count) { new_match(w, dist, symbol_of_count(count)); }

void rcw_match(RcmWriter& w, std::uint32_t dist, const LongLength& len) {
    new_match(w, dist, symbol_of_parts(len));
}

void rcw_rep(RcmWriter& w, unsigned index, std::uint64_t count) { repeat(w, index, symbol_of_count(count)); }

void rcw_rep(RcmWriter& w, unsigned index, const LongLength& len) { repeat(w, index, symbol_of_parts(len)); }

std::uint64_t rcw_count(const LongLength& len) {
    const unsigned n = len.v - 1;
    if (n > 62) return UINT64_MAX;  // 2^63 + 2^63 - 1 + 265 would not fit
    // Reverses symbol_of_count: starting from the leading one, the bits 0, 1 give 2 and then 5, so
    // the count is 265 + 5 = 270.
    std::uint64_t v = 1;
    for (unsigned i = 0; i < n; ++i) v = 2 * v + long_length_bit(len, i);
    return 265 + v;
}

// Copies one byte from the latest distance, without a length symbol and without changing the
// recent distances. The position is not cut at the end here, so at least one byte must be left.
void rcw_short_rep(RcmWriter& w) {
    const std::uint32_t D = w.m.decision;
    const std::uint32_t ps = pos_state(w);
    enc_match_flag(w, true);
    enc_bit(w, repeat_flag(w.state), cls(w, cls_rep_flags), D);
    enc_bit(w, rep0_flag(w.state), cls(w, cls_rep_flags), 1 - D);
    enc_bit(w, long_rep0_flag(ps, w.state), cls(w, cls_rep_flags), 0);
    w.state = state_after_short_rep(w.state);
    w.pos += 1;
}

std::size_t rcw_bytes_read(const RcmWriter& w) { return w.head_size + static_cast<std::size_t>(w.rc.decoder_reads); }

// The flush has to come before the move so that its last bytes are in the result. The writer then
// needs rcw_start before it can be used again.
std::vector<std::uint8_t> rcw_finish(RcmWriter& w) {
    rce_flush(w.rc);
    return std::move(w.out);
}

}  // namespace t01
