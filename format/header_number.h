// The variable-length numbers of the container.
//
// A header number is a run of bytes, most significant group first, each
// carrying 7 bits in bits 7..1; bit 0 is set in the last byte only. The
// accumulator is 32 bits wide and the bits shifted out above bit 31 are lost,
// so the value is at most 2^31 - 1.
//
// An offset number reads the same way, but each byte after the first adds a
// further 128^i, so that every value has exactly one encoding. Long ones do
// not fit 32 bits; they saturate at 0xFFFFFFFF, which is beyond any length
// or distance a decode can use, so that a saturated value is cut or refused
// like any other too-large value.
//
// Every reader here takes a bounded cursor and answers false when the
// number does not end before the cursor's end. The writers beside them are
// the encoders' (values up to 64 bits: they also write the long lengths
// and distances the offset numbers carry).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace t01 {

struct ByteSource {
    const std::uint8_t* at;   // next byte
    const std::uint8_t* end;  // one past the last byte the caller has
};

inline bool getnum_hdr(ByteSource& src, std::uint32_t& value) {
    std::uint32_t acc = 0;
    for (;;) {
        if (src.at == src.end) return false;
        std::uint32_t b = *src.at++;
        acc = (acc << 7) | b;
        if (b & 1) {
            value = acc >> 1;
            return true;
        }
    }
}

inline bool getnum_off(ByteSource& src, std::uint32_t& value) {
    if (src.at == src.end) return false;
    std::uint32_t b = *src.at++;
    std::uint32_t v = b >> 1;
    while (!(b & 1)) {
        if (src.at == src.end) return false;
        b = *src.at++;
        // v = (v + 1) * 128 + group, saturating.
        v = v > (0xFFFFFFFFu >> 7) - 1 ? 0xFFFFFFFFu : ((v + 1) << 7) | (b >> 1);
    }
    value = v;
    return true;
}

// The fixed five-byte form of a header number, for a size written into a
// stream built in place.
inline void hdr_fixed5(std::uint32_t v, std::uint8_t out[5]) {
    out[0] = static_cast<std::uint8_t>((v >> 27) & 0xFE);
    out[1] = static_cast<std::uint8_t>((v >> 20) & 0xFE);
    out[2] = static_cast<std::uint8_t>((v >> 13) & 0xFE);
    out[3] = static_cast<std::uint8_t>((v >> 6) & 0xFE);
    out[4] = static_cast<std::uint8_t>(((v << 1) | 1) & 0xFF);
}

// The most bytes a header or offset number of an unsigned value takes:
// 7 bits a byte.
template <class Unsigned>
inline constexpr std::size_t number_max_bytes = (8 * sizeof(Unsigned) + 6) / 7;

// Bytes of the header number of v.
constexpr std::uint32_t hdr_bytes(std::uint64_t v) {
    std::uint32_t n = 1;
    while (v >= 128) {
        v >>= 7;
        ++n;
    }
    return n;
}

// Bytes of the offset number of v. The encoders ask it for every
// candidate they weigh, so the bounds of one to four bytes (the sums of
// the spans 2^7, 2^14, 2^21, 2^28) are compared one by one, the shortest
// and commonest first, and a 32-bit value, which five bytes always hold,
// without 64-bit arithmetic.
template <class Unsigned>
constexpr std::uint32_t off_bytes(Unsigned v) {
    static_assert(std::is_unsigned_v<Unsigned>);
    if (v < 128u) return 1;
    if (v < 16512u) return 2;
    if (v < 2113664u) return 3;
    if (v < 270549120u) return 4;
    if constexpr (sizeof(Unsigned) <= 4) {
        return 5;
    } else {
        std::uint32_t n = 5;
        std::uint64_t span = std::uint64_t{1} << 35;
        for (v -= 270549120u; v >= span && n < number_max_bytes<Unsigned>; span <<= 7) {
            v -= span;
            ++n;
        }
        return n;
    }
}

// The shortest header number of v at p, which has room for hdr_bytes(v);
// answers the byte behind it. A 32-bit value is written with 32-bit
// shifts (the encoders of methods 0x83 and 0x85 write every count so).
template <class Unsigned>
std::uint8_t* put_hdr_at(std::uint8_t* p, Unsigned v) {
    static_assert(std::is_unsigned_v<Unsigned>);
    std::uint8_t tmp[number_max_bytes<Unsigned>];
    int n = 0;
    tmp[n++] = static_cast<std::uint8_t>(((v & 0x7F) << 1) | 1);
    for (v >>= 7; v != 0; v >>= 7) tmp[n++] = static_cast<std::uint8_t>((v & 0x7F) << 1);
    while (n > 0) *p++ = tmp[--n];
    return p;
}

// The offset number of v at p, which has room for off_bytes(v); answers
// the byte behind it. The span of each further byte is taken off first;
// what is left is an ordinary header number of that many bytes.
template <class Unsigned>
std::uint8_t* put_off_at(std::uint8_t* p, Unsigned v) {
    static_assert(std::is_unsigned_v<Unsigned>);
    if (v < 128u) {  // most of the encoders' numbers
        *p++ = static_cast<std::uint8_t>(v << 1 | 1);
        return p;
    }
    const std::uint32_t n = off_bytes(v);
    Unsigned span = 128;
    for (std::uint32_t i = 1; i < n; ++i) {
        v -= span;
        span <<= 7;
    }
    for (std::uint32_t i = n; i-- > 0;)
        *p++ = static_cast<std::uint8_t>(((v >> (7 * i)) & 0x7F) << 1 | (i == 0 ? 1 : 0));
    return p;
}

// The shortest header number of v, appended to `out`.
inline void put_hdr(std::vector<std::uint8_t>& out, std::uint64_t v) {
    std::uint8_t b[number_max_bytes<std::uint64_t>];
    out.insert(out.end(), b, put_hdr_at(b, v));
}

// The offset number of v, appended to `out`.
inline void put_off(std::vector<std::uint8_t>& out, std::uint64_t v) {
    std::uint8_t b[number_max_bytes<std::uint64_t>];
    out.insert(out.end(), b, put_off_at(b, v));
}

}  // namespace t01
