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
// number does not end before the cursor's end.
#pragma once

#include <cstdint>

namespace t01 {

struct byte_source {
    const std::uint8_t* at;   // next byte
    const std::uint8_t* end;  // one past the last byte the caller has
};

inline bool getnum_hdr(byte_source& src, std::uint32_t& value) {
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

inline bool getnum_off(byte_source& src, std::uint32_t& value) {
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

// The fixed five-byte form of a header number, used where the runtime
// writes a size itself.
inline void hdr_fixed5(std::uint32_t v, std::uint8_t out[5]) {
    out[0] = static_cast<std::uint8_t>((v >> 27) & 0xFE);
    out[1] = static_cast<std::uint8_t>((v >> 20) & 0xFE);
    out[2] = static_cast<std::uint8_t>((v >> 13) & 0xFE);
    out[3] = static_cast<std::uint8_t>((v >> 6) & 0xFE);
    out[4] = static_cast<std::uint8_t>(((v << 1) | 1) & 0xFF);
}

}  // namespace t01
