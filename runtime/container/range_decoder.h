// The range decoder of method 0x89 and its bit primitives.
//
// How the model uses them:
//   rc_bit      one modelled bit on a cell with its record: a decision;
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
// Two arithmetics, chosen by the template parameter `fixed`:
//   fixed (model type 1): rmask 0xFFFFF800, every record at s = 5, t = 5 and
//     without countdown. Every p is then a multiple of 32, and
//     ((range & 0xFFFFF800) * p) >> 16 is (range >> 11) * (p >> 5), a 32-bit
//     product; the updates are the shift-5 updates of 11-bit probabilities.
//   adaptive (model types 5 and 9): rmask 0xFFFFFFFF, a 64-bit product, the
//     record's t and qmask, countdowns and change points.
//
// Speed (measured 2024-06 on the benchmark corpus, 32-bit build, GCC 12;
// instruction and misprediction counts from cachegrind, since the machine's
// timings were noisy): tree bits are decoded without a branch on the bit
// (a literal's bits are as good as random), the two children's cells are
// loaded before the bit is known (the load then leaves the chain from one
// bit to the next), a record with a countdown counts a whole tree's uses at
// once when no change point can fall inside it, and records at s = 5,
// t = 5 take their shifts as constants. Together these took 2 MB of text
// from about 240M instructions and 1.3M mispredictions to about 180M and
// 0.9M (model type 1).
//
// The decoder knows where its source ends: a broken stream that needs a
// byte beyond it, like a change point that fails, abandons the decode at
// once by throwing `decode_abandoned`, which `rcm_decode` catches. Nothing
// is allocated or owned on the way, so the unwinding has nothing to undo.
#pragma once

#include "adaptive_prob.h"

#include <cstddef>
#include <cstdint>

namespace t01 {

struct decode_abandoned {};

struct range_decoder {
    const std::uint8_t* cur;  // next source byte
    const std::uint8_t* end;  // one past the last source byte
    std::uint32_t range;      // width of the current interval
    std::uint32_t code;       // position of the code inside the interval
    // rmask is fixed by the model type and is the template parameter `fixed`.
};

// Everything a change point touches: the coder, the records, the cells.
struct rc_context {
    range_decoder rc;
    prob_params* rec;  // the 32 records
    prob_cell* cells;  // the probability array
};

// Starts on `at` (4 bytes loaded as a big-endian code); false when fewer
// than 4 bytes are there.
bool rc_start(range_decoder& rc, const std::uint8_t* at, const std::uint8_t* end);

// The change point of record `r`, run when its countdown runs out:
// throws decode_abandoned on a continue flag of 0 or a new s of 15.
void rc_reparam(rc_context& x, prob_params& r);

[[noreturn]] void rc_source_exhausted();

#define T01_HOT inline __attribute__((always_inline))

T01_HOT void rc_normalize(std::uint32_t& range, std::uint32_t& code, const std::uint8_t*& cur,
                          const std::uint8_t* end) {
    while (range <= 0xFFFFFFu) {
        if (cur == end) rc_source_exhausted();
        range <<= 8;
        code = (code << 8) | *cur++;
    }
}

inline constexpr std::uint32_t fixed_rmask = 0xFFFFF800u;
inline constexpr unsigned fixed_t = 5;
inline constexpr std::uint32_t fixed_qmask = 0xFFE0u;

template <bool fixed>
T01_HOT std::uint32_t rc_bound(std::uint32_t range, std::uint32_t p) {
    if (fixed) return (range >> 11) * (p >> 5);
    // (range * p) >> 16 from two 32-bit products: range = hi * 2^16 + lo
    // gives hi * p + ((lo * p) >> 16) exactly, and on i386 that is cheaper
    // than a 64-bit product, which ties up edx:eax.
    return (range >> 16) * p + (((range & 0xFFFFu) * p) >> 16);
}

// The split of a tree bit: code < bound is a 1 and keeps the lower part of
// the range (range = bound), otherwise code and range lose bound. Sets
// range, code and p (to `up` for a 1, `down` for a 0) and answers -1 for a
// 1, 0 for a 0. Written as cmov on i386: GCC 12 turns the same selections
// in C into a branch, which the bits of a literal mispredict about half the
// time (measured 2024-06 on the benchmark corpus: 181M instructions and
// 2.25M mispredictions for 2 MB of text as a branch, 219M and 1.29M with
// masks in C, about 175M and 1.29M like this).
T01_HOT std::uint32_t rc_split(std::uint32_t& range, std::uint32_t& code, std::uint32_t bound,
                               std::uint32_t& p, std::uint32_t up, std::uint32_t down) {
#if defined(__i386__) || defined(__x86_64__)
    std::uint32_t r = bound, c = code, pn = up, mask;
    const std::uint32_t rest = range - bound, cb = code - bound;
    __asm__("cmpl %[bound], %[c]\n\t"
            "cmovael %[rest], %[r]\n\t"
            "cmovael %[down], %[pn]\n\t"
            "cmovael %[cb], %[c]\n\t"
            "sbbl %[mask], %[mask]"
            : [r] "+r"(r), [c] "+r"(c), [pn] "+r"(pn), [mask] "=r"(mask)
            : [bound] "r"(bound), [rest] "rm"(rest), [cb] "rm"(cb), [down] "rm"(down)
            : "cc");
    range = r;
    code = c;
    p = pn;
    return mask;
#else
    const std::uint32_t mask = 0u - (code < bound ? 1u : 0u);
    range = (bound & mask) | ((range - bound) & ~mask);
    code -= bound & ~mask;
    p = (up & mask) | (down & ~mask);
    return mask;
#endif
}

// One bit, without a branch on its value: answers the bit and writes the
// cell's new value. Tree bits are as good as random, and a mispredicted
// branch per bit costs more than computing both outcomes.
template <bool fixed>
T01_HOT std::uint32_t rc_step(range_decoder& rc, prob_cell* cell, std::uint32_t p, std::uint32_t t,
                              std::uint32_t qmask) {
    if (fixed) {
        t = fixed_t;
        qmask = fixed_qmask;
    }
    rc_normalize(rc.range, rc.code, rc.cur, rc.end);
    const std::uint32_t bound = rc_bound<fixed>(rc.range, p);
    const std::uint32_t one = rc.code < bound ? 1 : 0;
    const std::uint32_t m = 0u - one;
    rc.range = (bound & m) | ((rc.range - bound) & ~m);
    rc.code -= bound & ~m;
    const std::uint32_t up = p + (((prob_top - p) >> t) & qmask);
    const std::uint32_t down = p - ((p >> t) & qmask);
    *cell = static_cast<prob_cell>((up & m) | (down & ~m));
    return one;
}

// The coder state `rc` is passed apart from the context, so that a decode
// loop can keep it in a local (in registers) and hand it over to the change
// point, which works on x.rc, only when a countdown runs out.
template <bool fixed>
T01_HOT void rc_count_use(range_decoder& rc, rc_context& x, prob_params& r) {
    if (!fixed && r.countdown != 0 && --r.countdown == 0) {
        x.rc = rc;
        rc_reparam(x, r);
        rc = x.rc;
        r.countdown = r.period;
    }
}

// One modelled bit, with a branch on its value: a decision. The countdown
// decides whether the step "bring p into the limits" applies at all;
// may_need_clamp says whether it can change anything (see prob_clamp), and
// it is only ever set on records with a countdown.
template <bool fixed>
T01_HOT std::uint32_t rc_bit(range_decoder& rc, rc_context& x, prob_cell* cell, prob_params& r) {
    rc_count_use<fixed>(rc, x, r);
    std::uint32_t p = *cell;
    if (!fixed && r.may_need_clamp) p = prob_clamp(p, r);
    const std::uint32_t t = fixed ? fixed_t : r.t;
    const std::uint32_t qmask = fixed ? fixed_qmask : r.qmask;
    rc_normalize(rc.range, rc.code, rc.cur, rc.end);
    const std::uint32_t bound = rc_bound<fixed>(rc.range, p);
    if (rc.code < bound) {
        rc.range = bound;
        *cell = static_cast<prob_cell>(p + (((prob_top - p) >> t) & qmask));
        return 1;
    }
    rc.code -= bound;
    rc.range -= bound;
    *cell = static_cast<prob_cell>(p - ((p >> t) & qmask));
    return 0;
}

// The bits of a tree without branches, from node v. `usual` takes t = 5
// and qmask = 0xFFE0 as constants.
template <bool fixed, bool usual>
T01_HOT std::uint32_t rc_tree_bits(range_decoder& rc, prob_cell* base, unsigned nbits, std::uint32_t v,
                                   std::uint32_t t, std::uint32_t qmask) {
    if (usual) {
        t = fixed_t;
        qmask = fixed_qmask;
    }
    range_decoder c = rc;
    if (usual) {
        // At s = 5, t = 5 a record's cells stay within [992, 64544] (see
        // prob_clamp; in model type 1 every record is at 5, 5), so after one
        // of their bits the range is at least 2^17 and a single byte brings
        // it back above 2^24. With a byte left per bit the loop needs
        // neither the end test nor a second shift. Only the range that the
        // bit before the tree left gets the full normalisation.
        rc_normalize(c.range, c.code, c.cur, c.end);
        if (static_cast<std::size_t>(c.end - c.cur) >= nbits) {
            std::uint32_t range = c.range, code = c.code;
            const std::uint8_t* cur = c.cur;
            std::uint32_t p = base[v];
            for (;;) {
                const std::uint32_t p0 = nbits > 1 ? base[2 * v] : 0, p1 = nbits > 1 ? base[2 * v + 1] : 0;
                const std::uint32_t bound = rc_bound<fixed>(range, p);
                std::uint32_t np;
                const std::uint32_t one = rc_split(range, code, bound, np,
                                                   p + (((prob_top - p) >> fixed_t) & fixed_qmask),
                                                   p - ((p >> fixed_t) & fixed_qmask));
                base[v] = static_cast<prob_cell>(np);
                v = 2 * v - one;
                if (--nbits == 0) break;
                p = p0 ^ ((p0 ^ p1) & one);  // one is a mask; a ternary here became a branch
                if (range <= 0xFFFFFFu) {
                    range <<= 8;
                    code = (code << 8) | *cur++;
                }
            }
            rc.range = range;
            rc.code = code;
            rc.cur = cur;
            rc.end = c.end;
            return v;
        }
    }
    std::uint32_t p = base[v];
    while (--nbits != 0) {
        const std::uint32_t p0 = base[2 * v], p1 = base[2 * v + 1];
        const std::uint32_t bit = rc_step<fixed>(c, base + v, p, t, qmask);
        v = 2 * v + bit;
        p = bit ? p1 : p0;
    }
    v = 2 * v + rc_step<fixed>(c, base + v, p, t, qmask);
    rc = c;
    return v;
}

template <bool fixed, bool usual>
T01_HOT std::uint32_t rc_tree_run(range_decoder& rc, prob_cell* base, unsigned nbits, std::uint32_t v,
                                  std::uint32_t t, std::uint32_t qmask) {
    return rc_tree_bits<fixed, usual>(rc, base, nbits, v, t, qmask);
}

// A tree of `nbits` bits on one record, from node `start`. When no change
// point can fall inside the tree and the record's cells need no limits, its
// uses are counted at once and the bits run without branches; the two
// children of a node are loaded before its bit is known, which takes the
// load off the chain from one bit to the next. Otherwise bit by bit.
template <bool fixed>
T01_HOT std::uint32_t rc_tree(range_decoder& rc, rc_context& x, prob_cell* base, unsigned nbits,
                              std::uint32_t start, prob_params& r) {
    std::uint32_t v = start;
    if (!fixed && (r.may_need_clamp || (r.countdown != 0 && r.countdown <= nbits))) {
        do {
            v = 2 * v + rc_bit<fixed>(rc, x, base + v, r);
        } while (--nbits != 0);
        return v;
    }
    if (!fixed && r.countdown != 0) r.countdown -= nbits;
    // Records mostly keep their start values s = 5, t = 5; with them as
    // constants the shifts need no count register (i386 has few).
    if (fixed || (r.t == fixed_t && r.qmask == fixed_qmask))
        return rc_tree_run<fixed, true>(rc, base, nbits, v, fixed_t, fixed_qmask);
    return rc_tree_run<fixed, false>(rc, base, nbits, v, r.t, r.qmask);
}

// A tree with mode: mode & 15 bits, mode >> 4 the record step mask m; after
// each bit, (bits left & m) == 0 moves on to the next record. That makes the
// tree a run of sub-trees of equal depth, one record each.
template <bool fixed>
T01_HOT std::uint32_t rc_bits(range_decoder& rc, rc_context& x, prob_cell* base, unsigned mode,
                              std::uint32_t start, prob_params* r) {
    unsigned n = mode & 15;
    const unsigned step = mode >> 4;
    std::uint32_t v = start;
    while (n != 0) {
        // Bits up to the next multiple of (step + 1) below n use record r.
        unsigned run = 1;
        while (run < n && ((n - run) & step) != 0) ++run;
        v = rc_tree<fixed>(rc, x, base, run, v, *r);
        n -= run;
        if (n != 0) ++r;
    }
    return v;
}

T01_HOT std::uint32_t rc_direct(range_decoder& rc, unsigned n, std::uint32_t lead) {
    std::uint32_t v = lead;
    do {
        rc_normalize(rc.range, rc.code, rc.cur, rc.end);
        rc.range >>= 1;
        // code >= range: a 0, and the upper half; without a branch.
        const std::uint32_t zero = rc.code >= rc.range ? 1 : 0;
        rc.code -= rc.range & (0u - zero);
        v = (v << 1) | (zero ^ 1);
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
