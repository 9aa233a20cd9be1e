// Little-endian loads and stores on byte buffers (no pointer casts): the
// byte order of images, objects and the code they carry.
#pragma once

#include <cstdint>
#include <cstring>

namespace t01 {

inline std::uint16_t load_le16(const std::uint8_t* p) {
    std::uint8_t b[2];
    std::memcpy(b, p, 2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

inline std::uint32_t load_le32(const std::uint8_t* p) {
    std::uint8_t b[4];
    std::memcpy(b, p, 4);
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

inline void store_le16(std::uint8_t* p, std::uint16_t v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    std::memcpy(p, b, 2);
}

inline void store_le32(std::uint8_t* p, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 24)};
    std::memcpy(p, b, 4);
}

}  // namespace t01
