// The container encoder: the inverse of `cmp_decode`, for all three
// methods. `encode_container` writes a whole container (header, size,
// options, method data), the methods' data through their own encoders
// (byte_lz_encoder.h, rcm_encoder.h).
#pragma once

#include "codec/container/container.h"
#include "codec/range_lz/rcm_encoder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace t01 {

// A container's size is a 31-bit number.
inline constexpr std::size_t container_max_size = 0x7FFFFFFF;

struct EncodeOptions {
    ContainerMethod method = ContainerMethod::range_lz;
    int level = 6;  // 1 (fast) .. 9 (thorough): how hard the match finder looks
    RangeLzOptions range_lz;
};

// An empty string when `size` bytes can be packed with these options,
// otherwise why not.
std::string encode_refusal(std::size_t size, const EncodeOptions& options);

// The container of data[0..size). The options must pass encode_refusal.
std::vector<std::uint8_t> encode_container(const std::uint8_t* data, std::size_t size,
                                           const EncodeOptions& options);

}  // namespace t01
