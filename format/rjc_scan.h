// How the jump filter finds its candidates.
//
// In i386 code about one byte in thirty starts a candidate (E8, E9, or 0F
// followed by 80..8F), so most of the filter's time went into looking at
// bytes only to pass over them. `candidate_map` marks the candidates of 32
// positions at once with SSE2, which every x86 processor of this century
// has; `next_candidate_bytewise` finds them one at a time, for the others
// and for a block's last bytes. The tests hold one against the other. The
// filter asks `has_wide_scan` once per block and runs a copy of its loop
// built for SSE2, into which the map is inlined.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace t01 {

// The first position p in [q, length) of `block` at which a candidate
// starts, its whole operand inside the block (E8 or E9 with p + 4 below
// length, 0F 8x with p + 5 below length); `length` when there is none.
std::size_t next_candidate_bytewise(const std::uint8_t* block, std::size_t q, std::size_t length);

bool has_wide_scan();

// The candidates among the 32 positions from `at` as bits, position i in
// bit i; `candidate_map_room` bytes from `at` must be in the block, so that
// every candidate marked has its whole operand there.
constexpr std::size_t candidate_map_width = 32;
constexpr std::size_t candidate_map_room = candidate_map_width - 1 + 6;

// The candidates among the 16 positions from `at`, for candidate_map.
__attribute__((target("sse2"))) inline std::uint32_t candidate_bits(const std::uint8_t* at) {
    const __m128i call = _mm_set1_epi8(static_cast<char>(0xE8));
    const __m128i low_bit_off = _mm_set1_epi8(static_cast<char>(0xFE));  // E9 & FE == E8
    const __m128i two_byte = _mm_set1_epi8(static_cast<char>(0x0F));
    const __m128i high_nibble = _mm_set1_epi8(static_cast<char>(0xF0));
    const __m128i jcc = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    const __m128i calls = _mm_cmpeq_epi8(_mm_and_si128(here, low_bit_off), call);
    const __m128i jccs = _mm_and_si128(_mm_cmpeq_epi8(here, two_byte),
                                       _mm_cmpeq_epi8(_mm_and_si128(next, high_nibble), jcc));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(calls, jccs)));
}

__attribute__((target("sse2"))) inline std::uint32_t candidate_map(const std::uint8_t* at) {
    return candidate_bits(at) | candidate_bits(at + 16) << 16;
}

}  // namespace t01
