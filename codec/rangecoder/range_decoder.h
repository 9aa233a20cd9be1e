// The range decoder of method 0x89 and its bit primitives.
//
// The coder. `range` is the width of the current interval and `code` the
// position of the stream's value inside it; the code register starts from
// the first 4 source bytes, the range at 0xFFFFFFFF. Before every bit,
// while the range is below 2^24, both shift left by 8 and the code takes
// the next source byte (never after a bit: a stream needs no byte for a
// bit it does not have). A modelled bit with probability p (16 bits, the
// chance of a 1) splits the range at bound = ((range & rmask) * p) >> 16: a
// code below bound is a 1 and keeps the lower part (range = bound), any
// other code a 0 and the upper part (code and range lose bound). Then p
// moves toward the bit it coded by the shift t of its record, in steps that
// are multiples of 2^s (see adaptive_prob.h); a record with a countdown may
// run a change point (the method's, RcContext::change_point) before the bit
// that exhausts it. A direct bit halves the range and is a 1 when the code
// lies below the half.
//
// The primitives and their use:
//   rc_normalize    the byte shifts before a bit, stopping at the source
//                   end;
//   rc_bit          one bit on a cell with any record of model types 5
//                   and 9 (countdown, limits, any s and t): a decision, or
//                   one bit of a tree bit by bit;
//   rc_tree_any     a tree on any record (out of line): its uses counted
//                   at once and its bits without branches, with the
//                   record's own shifts and limits, unless a change point
//                   falls inside (then bit by bit with rc_bit);
//   rc_usual_bit    a decision on a usual record (below);
//   rc_usual_tree   a tree of N bits on a usual record, without branches;
//   rc_usual_tree_reverse  the same, its bits taken least significant
//                   first;
//   rc_direct       n bits of equal probability, most significant first;
//   bit_reverse     the low n bits of a value in reverse order.
// Trees start at node 1 and give 2^n plus their bits, most significant
// first; node i uses cell base + i.
//
// Usual records are those at s = usual_s, t = usual_t (5 and 5) with no
// countdown about to run out and no limits to apply: every record of model
// type 1, and in practice almost every use in types 5 and 9. Their cells
// are multiples of 32 within [992, 64544] (see prob_clamp), so after one of
// their bits the range is at least 2^17 and one byte brings it back above
// 2^24; their shifts are constants. Two arithmetics, chosen by the template
// parameter `fixed`:
//   fixed (model type 1): rmask type1_rmask (0xFFFFF800), and every cell is
//     kept as p >> fixed_shift (p / 32, an 11-bit value a below fixed_one,
//     2048): ((range & type1_rmask) * p) >> 16 is then
//     (range >> fixed_bits) * a, and the updates are
//     a += (fixed_one - a) >> usual_t for a 1, a -= a >> usual_t for a 0.
//     rcm_decode converts the cells once at the start.
//   adaptive (model types 5 and 9): rmask 0xFFFFFFFF, 16-bit cells, and
//     bound is the high word of range * (p << prob_bits), one 32 x 32 -> 64
//     multiply.
//
// The decoder knows where its source ends: a broken stream that needs a
// byte beyond it, like a change point that fails, abandons the decode at
// once by throwing `DecodeAbandoned`, which `rcm_decode` catches. Nothing
// is allocated or owned on the way, so the unwinding has nothing to undo.
//
// Speed (measured 2026-12 on the benchmark corpus, 32-bit build, GCC 12, an
// AMD EPYC shared with other work; instruction and misprediction counts
// from cachegrind, cycles per bit from a loop on random bits): the bits of
// trees are decoded without a branch on their value (a literal's bits are
// as good as random, and a branch per bit mispredicts about half the
// time), and the tree loop is written in i386 code, see rc_usual_tree_run.
#pragma once

#include "codec/rangecoder/adaptive_prob.h"

#include <cstddef>
#include <cstdint>

namespace t01 {

struct DecodeAbandoned {};

struct RangeDecoder {
    const std::uint8_t* cur;  // next source byte
    const std::uint8_t* end;  // one past the last source byte
    std::uint32_t range;      // width of the current interval
    std::uint32_t code;       // position of the code inside the interval
    // rmask is fixed by the model type and is the template parameter `fixed`.
};

// An adaptation record as the decoder keeps it: the record of the format
// and what only the decoder's shortcuts need.
struct DecoderRecord {
    ProbParams params;
    // Set once a change point has given the record an s and t it did not
    // have. Until then every cell of the record is already within its
    // limits and bringing it into them changes nothing (see prob_clamp), so
    // the decoder skips that step.
    bool may_need_clamp;
    // While the record has the usual shifts (usual_t, usual_qmask) and
    // nothing to clamp, it holds the countdown (params.countdown then lags
    // behind), so that the decode loop can take n uses at once when
    // fast_uses > n; otherwise 0, and params.countdown holds the truth.
    std::uint32_t fast_uses;
};

// Everything a change point touches: the coder, the records, the cells.
// What a change point reads is the method's: the coder runs
// `change_point` when a record's countdown runs out, before the bit that
// ran it out, and the method's change point decodes with rc_bit on x.rc.
// It throws DecodeAbandoned where the stream must not go on.
struct RcContext {
    RangeDecoder rc;
    DecoderRecord* rec;  // the 32 records
    ProbCell* cells;     // the probability array
    void (*change_point)(RcContext& x, DecoderRecord& r);
};

// Starts on `at` (4 bytes loaded as a big-endian code); false when fewer
// than 4 bytes are there.
bool rc_start(RangeDecoder& rc, const std::uint8_t* at, const std::uint8_t* end);

[[noreturn]] void rc_source_exhausted();

#define T01_HOT inline __attribute__((always_inline))

// Normalisation keeps the range at rc_top or above.
inline constexpr std::uint32_t rc_top = 1u << 24;

T01_HOT void rc_normalize(std::uint32_t& range, std::uint32_t& code, const std::uint8_t*& cur,
                          const std::uint8_t* end) {
    while (range < rc_top) {
        if (cur == end) rc_source_exhausted();
        range <<= 8;
        code = (code << 8) | *cur++;
    }
}

// One byte of normalisation where a usual bit came before (at most one is
// needed then).
T01_HOT void rc_normalize_after_usual(std::uint32_t& range, std::uint32_t& code, const std::uint8_t*& cur,
                                      const std::uint8_t* end) {
    if (range < rc_top) {
        if (cur == end) rc_source_exhausted();
        range <<= 8;
        code = (code << 8) | *cur++;
    }
}

// The qmask of usual records.
inline constexpr std::uint32_t usual_qmask = (0xFFFFFFFFu << usual_s) & (prob_top - 1);  // 0xFFE0

// The fixed arithmetic: cells of model type 1 hold p >> fixed_shift, a
// value below fixed_one, and the range mask drops the fixed_bits low bits of
// the range, so that the scaling by p >> prob_bits becomes
// (range >> fixed_bits) * cell.
inline constexpr unsigned fixed_shift = usual_s;
inline constexpr unsigned fixed_bits = prob_bits - fixed_shift;  // 11
inline constexpr std::uint32_t fixed_one = 1u << fixed_bits;     // 2048: prob_top >> fixed_shift
static_assert(type1_rmask == ~(fixed_one - 1));

// The share of the range that a 1 takes, on a cell as the arithmetic keeps
// it.
template <bool fixed>
T01_HOT std::uint32_t rc_bound(std::uint32_t range, std::uint32_t cell) {
    if (fixed) return (range >> fixed_bits) * cell;
    // (range * p) >> 16 is the high word of range * (p << 16), since p is
    // below 2^16: GCC makes one mull of it.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(range) * (cell << prob_bits)) >> 32);
}

// ---------------------------------------------------------------------------
// Any record (model types 5 and 9).

// The coder state `rc` is passed apart from the context, so that a decode
// loop can keep it in a local (in registers) and hand it over to the change
// point, which works on x.rc, only when a countdown runs out.
T01_HOT void rc_count_use(RangeDecoder& rc, RcContext& x, DecoderRecord& r) {
    if (r.params.countdown != 0 && --r.params.countdown == 0) {
        x.rc = rc;
        x.change_point(x, r);
        rc = x.rc;
        r.params.countdown = r.params.period;
    }
}

// One modelled bit, with a branch on its value. The countdown decides
// whether the step "bring p into the limits" applies at all;
// may_need_clamp says whether it can change anything (see prob_clamp), and
// it is only ever set on records with a countdown.
T01_HOT std::uint32_t rc_bit(RangeDecoder& rc, RcContext& x, ProbCell* cell, DecoderRecord& r) {
    rc_count_use(rc, x, r);
    std::uint32_t p = *cell;
    if (r.may_need_clamp) p = prob_clamp(p, r.params);
    rc_normalize(rc.range, rc.code, rc.cur, rc.end);
    const std::uint32_t bound = rc_bound<false>(rc.range, p);
    if (rc.code < bound) {
        rc.range = bound;
        *cell = static_cast<ProbCell>(prob_after_one(p, r.params));
        return 1;
    }
    rc.code -= bound;
    rc.range -= bound;
    *cell = static_cast<ProbCell>(prob_after_zero(p, r.params));
    return 0;
}

// Whether the decode loop may take record r as usual for its next n uses
// without looking at it (see DecoderRecord::fast_uses).
inline bool rc_fast_for(const DecoderRecord& r, std::uint32_t n) { return r.fast_uses > n; }

// What fast_uses must be when params.countdown holds the truth.
inline void rc_refresh_fast_uses(DecoderRecord& r) {
    const bool usual = r.params.t == usual_t && r.params.qmask == usual_qmask && !r.may_need_clamp;
    r.fast_uses = usual ? r.params.countdown : 0;
}

// A tree of N bits (N = 0: `nbits`) from node v on any record r, in and
// out through x.rc. Out of line, one copy for each tree size, whose loops
// then end where the branch predictor expects: it runs when a change point
// may fall inside the tree or the record is not usual. Instantiated for
// N = 0, 1, 3, 6 and 8.
template <unsigned N>
std::uint32_t rc_tree_any(RcContext& x, ProbCell* base, unsigned nbits, std::uint32_t v, DecoderRecord& r);

// ---------------------------------------------------------------------------
// Usual records.

// The new cell after a bit, from mask = 0 - bit, without a branch: the
// update after a 1 becomes the subtraction of the update after a 0, from a
// cell moved down by an offset first.
//   fixed: a - ((a - off) >> usual_t) with an arithmetic shift and off = 0
//     for a 0, fixed_one_offset (2017) for a 1: (a - 2017) >> 5 is
//     -ceil((2017 - a) / 32), which is -floor((2048 - a) / 32).
//   adaptive: p - ((p >> 5) & usual_qmask) for a 0 and
//     p + (((2^16 - p) >> 5) & usual_qmask) for a 1. For p = 32a (s = t)
//     both are p - (((p - off) >> 5) & usual_steps) with off = 0 or
//     usual_one_offset, the fixed offset scaled to 16 bits: for a 1,
//     (p - off) >> 5 = a - 2017 exactly, and rounding that down to a
//     multiple of 32 gives -32 * floor((2048 - a) / 32).
inline constexpr std::uint32_t fixed_one_offset = fixed_one - (1u << usual_t) + 1;  // 2017
inline constexpr std::uint32_t usual_one_offset = fixed_one_offset << fixed_shift;  // 0xFC20
inline constexpr std::uint32_t usual_steps = ~((1u << usual_s) - 1);  // multiples of 2^s, negative ones too
static_assert(usual_s == usual_t && usual_one_offset == 0xFC20u);

template <bool fixed>
T01_HOT std::uint32_t usual_update(std::uint32_t p, std::uint32_t mask) {
    if (fixed)
        return p - static_cast<std::uint32_t>(static_cast<std::int32_t>(p - (mask & fixed_one_offset)) >> usual_t);
    const std::int32_t d = static_cast<std::int32_t>(p - (mask & usual_one_offset));
    return p - (static_cast<std::uint32_t>(d >> usual_t) & usual_steps);
}

// One bit from a usual record's cell, with a branch on its value: a
// decision, whose bits are mostly well predicted.
template <bool fixed>
T01_HOT std::uint32_t rc_usual_bit(RangeDecoder& rc, ProbCell* cell) {
    const std::uint32_t p = *cell;
    rc_normalize(rc.range, rc.code, rc.cur, rc.end);
    const std::uint32_t bound = rc_bound<fixed>(rc.range, p);
    if (rc.code < bound) {
        rc.range = bound;
        *cell = static_cast<ProbCell>(fixed ? p + ((fixed_one - p) >> usual_t)
                                            : p + (((prob_top - p) >> usual_t) & usual_qmask));
        return 1;
    }
    rc.code -= bound;
    rc.range -= bound;
    *cell = static_cast<ProbCell>(fixed ? p - (p >> usual_t) : p - ((p >> usual_t) & usual_qmask));
    return 0;
}

// The split of a bit at bound without a branch: a 1 (code < bound) keeps
// range = bound and code, a 0 takes range - bound and code - bound.
// Answers 0 - bit. Written as cmov on i386: GCC 12 turns the same
// selections in C into branches.
T01_HOT std::uint32_t rc_split(std::uint32_t& range, std::uint32_t& code, std::uint32_t bound) {
#if defined(__i386__) || defined(__x86_64__)
    std::uint32_t t;
    __asm__("subl %[bound], %[range]\n\t"
            "movl %[code], %[t]\n\t"
            "subl %[bound], %[t]\n\t"  // CF: code < bound, a 1
            "cmovbl %[bound], %[range]\n\t"
            "cmovael %[t], %[code]\n\t"
            "sbbl %[t], %[t]"
            : [range] "+r"(range), [code] "+r"(code), [t] "=&r"(t)
            : [bound] "r"(bound)
            : "cc");
    return t;
#else
    const std::uint32_t mask = 0u - (code < bound ? 1u : 0u);
    range = (bound & mask) | ((range - bound) & ~mask);
    code -= bound & ~mask;
    return mask;
#endif
}

// The tree loop in i386 code needs all seven general registers, so the
// function it is inlined into must not keep a frame pointer (the container
// library is built with -fomit-frame-pointer, see its CMakeLists.txt), and
// its `cur` must be a local of that function (an operand in its frame). So
// GCC, optimising for speed, and not the sanitizer build (which keeps a
// frame pointer, and checks none of the loop's accesses anyway). Elsewhere
// the loop is the C below, with the same results.
#if defined(__i386__) && defined(__GNUC__) && !defined(__clang__) && defined(__OPTIMIZE__) && \
    !defined(__OPTIMIZE_SIZE__) && !defined(__SANITIZE_ADDRESS__)
#define T01_RC_TREE_ASM 1
#endif

// Whether the container library was built with the i386 loop (for the
// replay that must run through it).
bool rc_tree_loop_in_i386();

// The bits of a tree on a usual record from node v until v reaches `limit`
// (2^N for N bits). Normalisation comes before each bit, one byte at most:
// the caller has brought the range to 2^16 or more (a usual bit leaves at
// least 2^17, see the top) and checked that a source byte is there for
// each bit.
//
// The i386 loop reads the children of a node while its bit is decoded, so
// after the last bit it has also read two cells in base[limit .. 2 * limit
// - 1], and uses neither. Every tree of the model has that many cells behind it
// inside the probability array (the last plain literal tree is followed by
// the 512 cells per context of the matched bits, see rcm_model.h).
//
// In C, GCC 12 runs out of registers here and passes p, v and bound
// through the stack; the i386 loop keeps range, code, v, p and base in
// registers (eax and edx take the product and the split), cur in memory.
// A bit is a chain of product, compare and cmov; the children's cells are
// read while it runs, and the old cell is updated off the chain. Measured
// 2026-12 on random bits: about 9.4 cycles per bit (adaptive) and 8.4
// (fixed, 11-bit cells), against 10 and 11 with the cell reloaded for its
// update and 16-bit cells in model type 1, and about 14 for the same steps
// in C; the whole decode of the corpus pieces ran 25 to 40% faster with it
// than with the C loop.
template <bool fixed>
T01_HOT std::uint32_t rc_usual_tree_run(std::uint32_t& range, std::uint32_t& code, const std::uint8_t*& cur,
                                         ProbCell* base, std::uint32_t v, std::uint32_t limit) {
    std::uint32_t p = base[v];
#ifdef T01_RC_TREE_ASM
    std::uint32_t a, d;
    // The constants come in as immediate operands under their names; the
    // 8 of the byte shifts is a source byte, and the scales of the cell
    // addresses are sizeof(ProbCell) (a node's cell) and twice that (its
    // children's, at 2v and 2v + 1).
    static_assert(sizeof(ProbCell) == 2);
    // edx = bound
#define T01_BOUND_FIXED             \
    "movl %[range], %%edx\n\t"      \
    "shrl %[fixed_bits], %%edx\n\t" \
    "imull %[p], %%edx\n\t"
#define T01_BOUND_ADAPTIVE         \
    "movl %[p], %%eax\n\t"         \
    "shll %[prob_bits], %%eax\n\t" \
    "mull %[range]\n\t"
    // eax = 0 - bit in, p = the new cell out: usual_update
#define T01_UPDATE_FIXED                  \
    "andl %[fixed_one_offset], %%eax\n\t" \
    "negl %%eax\n\t"                      \
    "addl %[p], %%eax\n\t"                \
    "sarl %[usual_t], %%eax\n\t"          \
    "subl %%eax, %[p]\n\t"
#define T01_UPDATE_ADAPTIVE               \
    "andl %[usual_one_offset], %%eax\n\t" \
    "negl %%eax\n\t"                      \
    "addl %[p], %%eax\n\t"                \
    "sarl %[usual_t], %%eax\n\t"          \
    "andl %[usual_steps], %%eax\n\t"      \
    "subl %%eax, %[p]\n\t"
#define T01_TREE_LOOP(BOUND, UPDATE)                                                             \
    __asm__("1:\n\t"                                                                             \
            "cmpl %[rc_top], %[range]\n\t"                                                       \
            "jae 2f\n\t"                                                                         \
            "movl %[cur], %%eax\n\t"                                                             \
            "movzbl (%%eax), %%edx\n\t"                                                          \
            "incl %%eax\n\t"                                                                     \
            "movl %%eax, %[cur]\n\t"                                                             \
            "shll $8, %[range]\n\t"                                                              \
            "shll $8, %[code]\n\t"                                                               \
            "orl %%edx, %[code]\n"                                                               \
            "2:\n\t" BOUND                                                                       \
            "subl %%edx, %[range]\n\t"                                                           \
            "movl %[code], %%eax\n\t"                                                            \
            "subl %%edx, %%eax\n\t" /* CF: code < bound, a 1 */                                  \
            "cmovbl %%edx, %[range]\n\t"                                                         \
            "cmovael %%eax, %[code]\n\t"                                                         \
            "movzwl (%[base],%[v],4), %%edx\n\t"   /* the next cell: child 0 */                  \
            "cmovbw 2(%[base],%[v],4), %%dx\n\t"   /* or child 1 */                              \
            "sbbl %%eax, %%eax\n\t"                /* 0 - bit, keeping CF */                     \
            "adcl %[v], %[v]\n\t" UPDATE           /* the old cell's new value in p */           \
            "movl %[v], %%eax\n\t"                                                               \
            "shrl $1, %%eax\n\t"                                                                 \
            "movw %w[p], (%[base],%%eax,2)\n\t"                                                  \
            "movl %%edx, %[p]\n\t"                                                               \
            "cmpl %[limit], %[v]\n\t"                                                            \
            "jb 1b"                                                                              \
            : [range] "+r"(range), [code] "+r"(code), [p] "+r"(p), [v] "+r"(v), [cur] "+m"(cur), \
              "=&a"(a), "=&d"(d)                                                                 \
            : [base] "r"(base), [limit] "g"(limit), [rc_top] "i"(rc_top),                        \
              [fixed_bits] "i"(fixed_bits), [prob_bits] "i"(prob_bits),                          \
              [usual_t] "i"(usual_t), [usual_steps] "i"(usual_steps),                            \
              [fixed_one_offset] "i"(fixed_one_offset),                                          \
              [usual_one_offset] "i"(usual_one_offset)                                           \
            : "cc", "memory")
    if (fixed)
        T01_TREE_LOOP(T01_BOUND_FIXED, T01_UPDATE_FIXED);
    else
        T01_TREE_LOOP(T01_BOUND_ADAPTIVE, T01_UPDATE_ADAPTIVE);
#undef T01_TREE_LOOP
#undef T01_UPDATE_ADAPTIVE
#undef T01_UPDATE_FIXED
#undef T01_BOUND_ADAPTIVE
#undef T01_BOUND_FIXED
#else
    for (;;) {
        if (range < rc_top) {
            range <<= 8;
            code = (code << 8) | *cur++;
        }
        const std::uint32_t mask = rc_split(range, code, rc_bound<fixed>(range, p));
        base[v] = static_cast<ProbCell>(usual_update<fixed>(p, mask));
        v = 2 * v - mask;
        if (v >= limit) break;
        p = base[v];
    }
#endif
    return v;
}

// A tree of N bits from node 1 on a usual record, without branches on its
// bits. Only the range that the bit before the tree left gets the full
// normalisation (see the top of the file).
template <bool fixed>
T01_HOT std::uint32_t rc_usual_tree(RangeDecoder& rc, ProbCell* base, unsigned n) {
    std::uint32_t range = rc.range, code = rc.code;
    const std::uint8_t* cur = rc.cur;
    rc_normalize(range, code, cur, rc.end);
    std::uint32_t v = 1;
    if (static_cast<std::size_t>(rc.end - cur) >= n) {
        v = rc_usual_tree_run<fixed>(range, code, cur, base, 1, 1u << n);
    } else {
        // Near the source end: a byte is checked for before each bit.
        for (unsigned i = 0; i < n; ++i) {
            if (i != 0) rc_normalize_after_usual(range, code, cur, rc.end);
            const std::uint32_t p = base[v];
            const std::uint32_t mask = rc_split(range, code, rc_bound<fixed>(range, p));
            base[v] = static_cast<ProbCell>(usual_update<fixed>(p, mask));
            v = 2 * v - mask;
        }
    }
    rc.range = range;
    rc.code = code;
    rc.cur = cur;
    return v;
}

// The low n bits (n <= 6) of a value, reversed, are reverse6[v] >> (6 - n).
inline constexpr struct Reverse6Table {
    std::uint8_t v[64];
    constexpr Reverse6Table() : v() {
        for (unsigned i = 0; i < 64; ++i)
            for (unsigned b = 0; b < 6; ++b) v[i] = static_cast<std::uint8_t>(v[i] | (((i >> b) & 1) << (5 - b)));
    }
} reverse6{};

// A tree of n bits (1..6) on a usual record whose value is taken through
// bit_reverse.
template <bool fixed>
T01_HOT std::uint32_t rc_usual_tree_reverse(RangeDecoder& rc, ProbCell* base, unsigned n) {
    return static_cast<std::uint32_t>(reverse6.v[rc_usual_tree<fixed>(rc, base, n) & 63] >> (6 - n));
}

// n direct bits (n >= 1) behind `lead`.
T01_HOT std::uint32_t rc_direct(RangeDecoder& rc, unsigned n, std::uint32_t lead) {
    std::uint32_t v = lead;
    std::uint32_t range = rc.range, code = rc.code;
    const std::uint8_t* cur = rc.cur;
    do {
        rc_normalize(range, code, cur, rc.end);
        range >>= 1;
#if defined(__i386__) || defined(__x86_64__)
        std::uint32_t t;
        __asm__("movl %[code], %[t]\n\t"
                "subl %[range], %[t]\n\t"  // CF: code < range, a 1
                "cmovael %[t], %[code]\n\t"
                "adcl %[v], %[v]"
                : [code] "+r"(code), [v] "+r"(v), [t] "=&r"(t)
                : [range] "r"(range)
                : "cc");
#else
        const std::uint32_t one = code < range ? 1 : 0;
        code -= range & (one - 1);
        v = (v << 1) | one;
#endif
    } while (--n != 0);
    rc.range = range;
    rc.code = code;
    rc.cur = cur;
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
