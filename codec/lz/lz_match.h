// What the match finders share: the match record they answer, the keys
// they file positions under (the first 2 bytes themselves, a hash of the
// first 3 or 4), and the comparison that measures a match.
//
// A hash multiplies the bytes, read as a little-endian number, by the
// 32-bit multiplier and keeps the top `bits` bits of the product: the
// multiplier is odd and close to 2^32 divided by the golden ratio, so the
// top bits depend on every byte and neighbouring prefixes land far apart.
#pragma once

#include "format/byte_order.h"

#include <cstdint>

namespace t01 {

struct LzMatch {
    std::uint32_t len;
    std::uint32_t dist;  // 1 = the byte before
};

inline constexpr std::uint32_t lz_hash_multiplier = 2654435761u;

// The first 2 bytes at p as a 16-bit index.
inline std::uint32_t key2(const std::uint8_t* p) { return load_le16(p); }

// A hash of `bits` bits of the first 3 bytes at p, which may be the last 3
// of the data.
inline std::uint32_t hash3(const std::uint8_t* p, unsigned bits) {
    const std::uint32_t v = key2(p) | (std::uint32_t{p[2]} << 16);
    return (v * lz_hash_multiplier) >> (32 - bits);
}

// A hash of `bits` bits of the first 4 bytes at p.
inline std::uint32_t hash4(const std::uint8_t* p, unsigned bits) {
    return (load_le32(p) * lz_hash_multiplier) >> (32 - bits);
}

// How many bytes at a and b agree, up to limit: 4 at a time, the first
// byte that differs being the lowest set byte of the two words' XOR.
inline std::uint32_t common_length(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t limit) {
    std::uint32_t n = 0;
    while (n + 4 <= limit) {
        const std::uint32_t x = load_le32(a + n), y = load_le32(b + n);
        if (x != y) return n + static_cast<std::uint32_t>(__builtin_ctz(x ^ y)) / 8;
        n += 4;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

}  // namespace t01
