// Adaptive probabilities of the range-coded method, shared by its decoder
// and its encoder so that both run the same arithmetic.
//
// A probability is a 16-bit value (below 0x10000): the chance, scaled to
// 2^16, that the next bit coded with it is 1. A decoded 1 takes the lower
// part of the range. Every probability belongs to one of 32 adaptation
// records. A record sets the quantisation shift s (changes are multiples of
// 2^s), the adaptation shift t, and the limits pmin..pmax that follow from
// them; a record with a non-zero countdown brings each probability into its
// limits before use, and when the countdown runs out the stream carries a
// change point that may give the record a new s and t.
//
// With s = 5, t = 5 and the range masked to 0xFFFFF800 the arithmetic is
// that of 11-bit probabilities with a 5-bit adaptation shift.
#pragma once

#include <cstdint>

namespace t01 {

// Cells are kept in 16 bits: every value the updates can produce is below
// 0x10000 (an update never reaches 0x10000 from below, since t >= 1).
using ProbCell = std::uint16_t;

inline constexpr unsigned prob_bits = 16;
inline constexpr std::uint32_t prob_top = 1u << prob_bits;
inline constexpr std::uint32_t prob_one_half = prob_top / 2;

// The settings every record starts with and model type 1 keeps, and that
// model type's range mask: the 11-bit arithmetic above.
inline constexpr unsigned usual_s = 5;
inline constexpr unsigned usual_t = 5;
inline constexpr std::uint32_t type1_rmask = ~((1u << (prob_bits - usual_s)) - 1);  // 0xFFFFF800

struct ProbParams {
    std::uint8_t s;           // quantisation shift
    std::uint8_t t;           // adaptation shift
    std::uint8_t last;        // the last change flag read for this record (0 or 1)
    std::uint32_t pmin;       // lowest probability allowed
    std::uint32_t pmax;       // highest probability allowed
    std::uint32_t qmask;      // (0xFFFFFFFF << s) & 0xFFFF
    std::uint32_t lowmask;    // ~qmask
    std::uint32_t countdown;  // uses left before the next change point; 0: none ever
    std::uint32_t period;     // what countdown is reloaded with after a change point
};

inline constexpr unsigned record_count = 32;

// s + t never exceeds 30 (s <= 14, t <= 16), so every shift stays below 32.
inline void rc_setparams(ProbParams& r, unsigned s, unsigned t) {
    r.s = static_cast<std::uint8_t>(s);
    r.t = static_cast<std::uint8_t>(t);
    r.qmask = (0xFFFFFFFFu << s) & 0xFFFFu;
    r.pmin = ((1u << (s + t)) - 1) & r.qmask;
    r.pmax = ((0xFFFFFFFFu << (s + t)) | (1u << s)) & r.qmask;
    r.lowmask = ~r.qmask;
}

// Brings p into the record's limits. The order matters: when s + t > 16
// pmin lies above pmax, and a p below pmin becomes pmin. pmin and pmax are
// multiples of 2^s, so the last case (clear the low bits) covers a p that
// is already a multiple too.
//
// When pmin <= pmax, a p that is a multiple of 2^s within [pmin, pmax]
// stays one after either update below: a step down takes
// 2^s * floor(p / 2^(s+t)) away and never passes pmin = 2^(s+t) - 2^s, a
// step up mirrors it below 2^16. So the limits only ever act on cells that
// were last written under other values of s and t. The start values of
// every model (0x8000, and 0xFFFF in records with s = 0) lie within their
// records' limits.
inline std::uint32_t prob_clamp(std::uint32_t p, const ProbParams& r) {
    return p < r.pmin ? r.pmin : p > r.pmax ? r.pmax : (p & r.qmask);
}

inline std::uint32_t prob_after_one(std::uint32_t p, const ProbParams& r) {
    return p + (((prob_top - p) >> r.t) & r.qmask);
}

inline std::uint32_t prob_after_zero(std::uint32_t p, const ProbParams& r) {
    return p - ((p >> r.t) & r.qmask);
}

// The share of the range that a 1 takes. range & rmask is below 2^32 and
// p below 2^16, so the 64-bit product shifted by 16 fits 32 bits.
inline std::uint32_t prob_bound(std::uint32_t range, std::uint32_t rmask, std::uint32_t p) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(range & rmask) * p) >> 16);
}

}  // namespace t01
