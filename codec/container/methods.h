// The three decoding methods behind `cmp_decode`. Each starts at its own
// data (behind the options that `cmp_decode` has checked) and writes exactly
// `size` bytes (size >= 1) to `dst`.
#pragma once

#include "codec/container/container.h"
#include "format/header_number.h"

#include <cstdint>

namespace t01 {

// Methods 0x83 and 0x85: 0 on success, -1 on failure. `copy` picks the
// copy of the decoder that runs (container.h).
int decode_nibble_lz(ByteSource src, std::uint8_t* dst, std::uint32_t size, ByteLzCopy copy);
int decode_reservoir_lz(ByteSource src, std::uint8_t* dst, std::uint32_t size, ByteLzCopy copy);

// Method 0x89, from its type byte: 0 on success, non-zero on failure.
int rcm_decode(ByteSource src, std::uint8_t* dst, std::uint32_t size);

}  // namespace t01
