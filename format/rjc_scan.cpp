#include "format/rjc_scan.h"

#include <emmintrin.h>

namespace t01 {

namespace {

constexpr std::uint8_t op_call = 0xE8;
constexpr std::uint8_t op_jmp = 0xE9;
constexpr std::uint8_t op_two_byte = 0x0F;  // followed by 0x80..0x8F: Jcc rel32
constexpr std::uint8_t jcc_high = 0x80;

// Bytes a candidate covers from its first byte to its operand's last:
// E8 and E9 five, 0F 8x six.
constexpr std::size_t call_span = 5;
constexpr std::size_t jcc_span = 6;

// The 16 positions a wide step looks at, and the byte behind the last of
// them that the Jcc test reads: a candidate found among them ends at most
// 15 + jcc_span bytes from the first, so it needs no end check of its own
// while that much of the block is left.
constexpr std::size_t lanes = 16;
constexpr std::size_t wide_room = lanes - 1 + jcc_span;

}  // namespace

std::size_t next_candidate_bytewise(const std::uint8_t* block, std::size_t q, std::size_t length) {
    for (; q < length; ++q) {
        const std::uint8_t op = block[q];
        if (op == op_call || op == op_jmp) {
            if (length - q >= call_span) return q;
        } else if (op == op_two_byte && length - q >= jcc_span && (block[q + 1] & 0xF0) == jcc_high) {
            return q;
        }
    }
    return length;
}

bool has_wide_scan() { return __builtin_cpu_supports("sse2"); }

__attribute__((target("sse2"))) std::size_t next_candidate_wide(const std::uint8_t* block, std::size_t q,
                                                                std::size_t length) {
    const __m128i call_or_jmp = _mm_set1_epi8(static_cast<char>(op_call));
    const __m128i low_bit_off = _mm_set1_epi8(static_cast<char>(0xFE));  // E9 & FE == E8
    const __m128i two_byte = _mm_set1_epi8(static_cast<char>(op_two_byte));
    const __m128i high_nibble = _mm_set1_epi8(static_cast<char>(0xF0));
    const __m128i jcc = _mm_set1_epi8(static_cast<char>(jcc_high));
    while (length - q >= wide_room) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + q));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + q + 1));
        const __m128i calls = _mm_cmpeq_epi8(_mm_and_si128(here, low_bit_off), call_or_jmp);
        const __m128i jccs = _mm_and_si128(_mm_cmpeq_epi8(here, two_byte),
                                           _mm_cmpeq_epi8(_mm_and_si128(next, high_nibble), jcc));
        const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(calls, jccs)));
        if (found != 0) return q + static_cast<std::size_t>(__builtin_ctz(found));
        q += lanes;
    }
    return next_candidate_bytewise(block, q, length);
}

std::size_t next_candidate(const std::uint8_t* block, std::size_t q, std::size_t length) {
    return has_wide_scan() ? next_candidate_wide(block, q, length) : next_candidate_bytewise(block, q, length);
}

}  // namespace t01
