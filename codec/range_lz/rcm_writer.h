// The symbol writer of method 0x89: codes literals, matches and repeats
// with the same adaptive model the decoder decodes with.
//
// The writer keeps the decoder's whole state beside its own: the coder
// state, the four recent distances, the probability array and the 32
// adaptation records, built by the same model set-up. Each
// bit runs the decoder's steps in the decoder's order: a record with a
// countdown counts down, and when it runs out the writer puts a change
// point into the stream (a continue flag of 1, then "keep" or new s and t
// chosen by the change policy) before the bit, then brings the probability
// into the record's limits.
//
// The writer codes what it is told. It does not check that a distance
// reaches no further back than what was written, so that tests can build
// broken streams; the parsers never ask for one.
#pragma once

#include "codec/range_lz/rcm_model.h"
#include "codec/rangecoder/range_encoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace t01 {

// What the writer does at a change point.
enum class ChangePolicy : std::uint8_t {
    keep,     // never change a record
    cycle,    // change s and t in a fixed rotation (exercises decoders)
};

struct RcmWriter {
    rcm::Model m;
    std::vector<ProbCell> cells;
    RangeEncoder rc;
    std::vector<std::uint8_t> out;  // from the type byte on
    std::size_t head_size = 0;      // type, parameter and flags bytes at the start of out
    const std::uint8_t* data;       // the bytes being coded (for contexts)
    std::size_t size;
    std::size_t pos = 0;            // bytes coded so far
    std::uint32_t state = 0;
    std::uint32_t rep[4] = {1, 2, 3, 4};
    ChangePolicy policy = ChangePolicy::keep;
    std::uint32_t cycle_step = 0;   // position in the rotation of ChangePolicy::cycle
    std::uint64_t change_points = 0;  // written so far
    std::uint64_t changes = 0;        // of which gave new s and t
};

// The head bytes of a model: type byte, parameter byte (unless built in),
// flags (model type 9).
struct RcmHeadBytes {
    std::uint8_t type_byte;  // as written: low nibble model type, high nibble built-in index
    std::uint8_t param;      // written when the high nibble is 0
    std::uint8_t flags;      // model type 9
};

// Whether a head names a model the decoder accepts.
bool rcm_head_valid(const RcmHeadBytes& head);

void rcw_start(RcmWriter& w, const RcmHeadBytes& head, const std::uint8_t* data, std::size_t size,
               ChangePolicy policy);

// data[pos] as a literal (matched when after a match).
void rcw_literal(RcmWriter& w);
// A new match at distance `dist` (>= 1) copying `count` (>= 2) bytes.
void rcw_match(RcmWriter& w, std::uint32_t dist, std::uint64_t count);
// A repeat of rep[index] (0..3) copying `count` (>= 2) bytes.
void rcw_rep(RcmWriter& w, unsigned index, std::uint64_t count);
// The one-byte repeat of rep0.
void rcw_short_rep(RcmWriter& w);

// Flushes the coder and answers the stream (type byte onward).
std::vector<std::uint8_t> rcw_finish(RcmWriter& w);

// A length of the extension given by its parts, for the lengths that no
// count holds (they reach 263 + 2^254 + ...): the high symbol 248 + k, then
// v = 2^k plus k bits, then n = v - 1 direct bits. The copy count is 265 +
// 2^n + those n bits.
struct LongLength {
    unsigned k;                         // 1..7
    std::uint32_t v;                    // 2^k .. 2^(k+1) - 1
    std::array<std::uint8_t, 32> bits;  // the n bits, most significant first from bit 7 of bits[0]
};

// Its copy count, or UINT64_MAX when that needs more than 64 bits.
std::uint64_t rcw_count(const LongLength& len);

// A new match and a repeat whose length is given by its parts. The copy
// stops at the end of the data, where the decoder cuts it.
void rcw_match(RcmWriter& w, std::uint32_t dist, const LongLength& len);
void rcw_rep(RcmWriter& w, unsigned index, const LongLength& len);

// The bytes of the stream, from the type byte on, that a decoder reads to
// decode everything written so far (the flush writes a few more).
std::size_t rcw_bytes_read(const RcmWriter& w);

}  // namespace t01
