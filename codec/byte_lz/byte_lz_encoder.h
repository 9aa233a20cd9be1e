// The encoders of the byte-oriented methods 0x83 and 0x85: the method data
// behind the options, appended to `out`, so that a container is written in
// one buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace t01 {

// Methods 0x83 and 0x85 hold at most 2^(8 + 15) bytes.
inline constexpr std::size_t byte_lz_max_size = std::size_t{1} << 23;

void encode_nibble_lz(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t size, int level);
void encode_reservoir_lz(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t size, int level);

}  // namespace t01
