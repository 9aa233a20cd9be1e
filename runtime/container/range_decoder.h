// The range decoder of method 0x89 and its bit primitives.
//
// How the model uses them:
//   rc_bit      one modelled bit on a cell with its record;
//   rc_tree     a bit tree of n bits on one record (start 1 gives 2^n plus the
//               bits read, most significant first);
//   rc_bits     the same with a record step mask (the literal trees), where
//               (remaining bits & mask) == 0 moves on to the next record;
//   rc_direct   n bits of equal probability, most significant first;
//   bit_reverse the low n bits of a value in reverse order.
//
// Differences from the published coder: the code register starts from 4
// bytes, a 1 takes the lower part of the range, probabilities are 16-bit
// and scaled against range & rmask, and a record with a countdown may run a
// change point (rc_reparam) before the bit that exhausts it. Normalisation
// comes before every bit, never after.
//
// The decoder knows where its source ends: a broken stream that needs a
// byte beyond it, like a change point that fails, abandons the decode at
// once by throwing `decode_abandoned`, which `rcm_decode` catches. Nothing
// is allocated or owned on the way, so the unwinding has nothing to undo.
#pragma once

#include "adaptive_prob.h"

#include <cstdint>

namespace t01 {

struct decode_abandoned {};

struct range_decoder {
    const std::uint8_t* cur;  // next source byte
    const std::uint8_t* end;  // one past the last source byte
    std::uint32_t range;      // width of the current interval
    std::uint32_t code;       // position of the code inside the interval
    std::uint32_t rmask;      // mask on range before it is scaled
};

// Everything a change point touches: the coder, the records, the cells.
struct rc_context {
    range_decoder rc;
    prob_params* rec;  // the 32 records
    prob_cell* cells;  // the probability array
};

// Starts on `at` (4 bytes loaded as a big-endian code); false when fewer
// than 4 bytes are there.
bool rc_start(range_decoder& rc, const std::uint8_t* at, const std::uint8_t* end,
              std::uint32_t rmask);

// The change point of record `r`, run when its countdown runs out:
// throws decode_abandoned on a continue flag of 0 or a new s of 15.
void rc_reparam(rc_context& x, prob_params& r);

[[noreturn]] void rc_source_exhausted();

inline void rc_normalize(range_decoder& rc) {
    while (rc.range <= 0xFFFFFFu) {
        if (rc.cur == rc.end) rc_source_exhausted();
        rc.range <<= 8;
        rc.code = (rc.code << 8) | *rc.cur++;
    }
}

inline std::uint32_t rc_bit(rc_context& x, prob_cell* cell, prob_params& r) {
    std::uint32_t p = *cell;
    if (r.countdown != 0) {
        if (--r.countdown == 0) {
            rc_reparam(x, r);
            r.countdown = r.period;
        }
        p = prob_clamp(p, r);
    }
    range_decoder& rc = x.rc;
    rc_normalize(rc);
    const std::uint32_t bound = prob_bound(rc.range, rc.rmask, p);
    if (rc.code < bound) {
        rc.range = bound;
        *cell = static_cast<prob_cell>(prob_after_one(p, r));
        return 1;
    }
    rc.code -= bound;
    rc.range -= bound;
    *cell = static_cast<prob_cell>(prob_after_zero(p, r));
    return 0;
}

// A tree of `nbits` bits on one record, from node `start`.
inline std::uint32_t rc_tree(rc_context& x, prob_cell* base, unsigned nbits, std::uint32_t start,
                             prob_params& r) {
    std::uint32_t v = start;
    do {
        v = 2 * v + rc_bit(x, base + v, r);
    } while (--nbits != 0);
    return v;
}

// A tree with mode: mode & 15 bits, mode >> 4 the record step mask.
inline std::uint32_t rc_bits(rc_context& x, prob_cell* base, unsigned mode, std::uint32_t start,
                             prob_params* r) {
    unsigned n = mode & 15;
    const unsigned step = mode >> 4;
    std::uint32_t v = start;
    do {
        v = 2 * v + rc_bit(x, base + v, *r);
        --n;
        if ((n & step) == 0 && n != 0) ++r;
    } while (n != 0);
    return v;
}

inline std::uint32_t rc_direct(range_decoder& rc, unsigned n, std::uint32_t lead) {
    std::uint32_t v = lead;
    do {
        rc_normalize(rc);
        rc.range >>= 1;
        std::uint32_t bit = 1;
        if (rc.code >= rc.range) {
            rc.code -= rc.range;
            bit = 0;
        }
        v = (v << 1) | bit;
    } while (--n != 0);
    return v;
}

inline std::uint32_t bit_reverse(std::uint32_t v, unsigned n) {
    std::uint32_t out = 0;
    for (unsigned i = 0; i < n; ++i) {
        out = (out << 1) | (v & 1);
        v >>= 1;
    }
    return out;
}

}  // namespace t01
