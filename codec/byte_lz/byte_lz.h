// The decoders of the byte-oriented methods 0x83 and 0x85. Each starts at
// its own data (behind the options that `cmp_decode` has checked) and
// writes exactly `size` bytes (size >= 1) to `dst`: 0 on success, -1 on
// failure.
#pragma once

#include "format/header_number.h"

#include <cstdint>

namespace t01 {

// Each decoder is built twice, and both copies write the same bytes:
// `wide` for SSE2, where a 16-byte stripe is one load and one store rather
// than four of each through the few general registers (3 to 15 % faster
// on 8 MiB pieces, measured 2026-12), and `plain` for any i686.
// cmp_decode runs the one `byte_lz_copy_here` answers; tests and the fuzz
// target run both through the form of cmp_decode that takes the copy.
enum class ByteLzCopy : std::uint8_t { plain, wide };

inline ByteLzCopy byte_lz_copy_here() {
    return __builtin_cpu_supports("sse2") ? ByteLzCopy::wide : ByteLzCopy::plain;
}

int decode_nibble_lz(ByteSource src, std::uint8_t* dst, std::uint32_t size, ByteLzCopy copy);
int decode_reservoir_lz(ByteSource src, std::uint8_t* dst, std::uint32_t size, ByteLzCopy copy);

}  // namespace t01
