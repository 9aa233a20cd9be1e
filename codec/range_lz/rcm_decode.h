// The decoder of the range-coded method 0x89. It starts at the method's
// type byte (behind the options that `cmp_decode` has checked) and writes
// exactly `size` bytes (size >= 1) to `dst`: 0 on success, non-zero on
// failure.
#pragma once

#include "format/header_number.h"

#include <cstdint>

namespace t01 {

int rcm_decode(ByteSource src, std::uint8_t* dst, std::uint32_t size);

}  // namespace t01
