// The range encoder of method 0x89: the exact inverse of the range
// decoder.
//
// The decoder takes the lower part of the range for a 1, so the encoder
// keeps `low` for a 1 and adds the bound for a 0. `low` has a carry bit
// above its 32 bits; bytes leave through a one-byte cache and a count of
// pending 0xFF bytes, so that a carry can still reach them. The decoder
// loads its code from 4 bytes, where a coder of this kind produces 5 with a
// first byte that is always 0: that byte is not written. The decoder
// normalises before every bit, the encoder after every bit, which keeps the
// two ranges equal bit for bit; the final flush writes the 4 bytes of `low`
// that the decoder still reads.
#pragma once

#include "codec/rangecoder/adaptive_prob.h"

#include <cstdint>
#include <vector>

namespace t01 {

struct RangeEncoder {
    std::vector<std::uint8_t>* out;
    std::uint64_t low = 0;          // 32 bits and a carry
    std::uint32_t range = 0xFFFFFFFFu;
    std::uint32_t rmask = 0xFFFFFFFFu;
    std::uint8_t cache = 0;         // the byte not yet written
    std::uint64_t pending = 1;      // cache plus the 0xFF bytes behind it
    bool first = true;              // the coder's first byte is 0 and is dropped
    std::uint64_t shifts = 0;       // bytes shifted out of low so far
    // Source bytes a decoder has read when it has decoded every bit so far:
    // it normalises before a bit as the encoder did after the one before,
    // so it has read its 4 start bytes and one for each of those shifts.
    std::uint64_t decoder_reads = 4;
};

inline void rce_start(RangeEncoder& rc, std::vector<std::uint8_t>& out, std::uint32_t rmask) {
    rc = RangeEncoder{};
    rc.out = &out;
    rc.rmask = rmask;
}

inline void rce_shift_low(RangeEncoder& rc) {
    if (static_cast<std::uint32_t>(rc.low) < 0xFF000000u || (rc.low >> 32) != 0) {
        const std::uint8_t carry = static_cast<std::uint8_t>(rc.low >> 32);
        std::uint8_t b = rc.cache;
        do {
            if (rc.first)
                rc.first = false;
            else
                rc.out->push_back(static_cast<std::uint8_t>(b + carry));
            b = 0xFF;
        } while (--rc.pending != 0);
        rc.cache = static_cast<std::uint8_t>(rc.low >> 24);
    }
    ++rc.pending;
    ++rc.shifts;
    rc.low = (rc.low & 0x00FFFFFFu) << 8;
}

inline void rce_normalize(RangeEncoder& rc) {
    while (rc.range <= 0xFFFFFFu) {
        rc.range <<= 8;
        rce_shift_low(rc);
    }
}

// One bit with probability p (of a 1).
inline void rce_bit(RangeEncoder& rc, std::uint32_t p, std::uint32_t bit) {
    rc.decoder_reads = 4 + rc.shifts;
    const std::uint32_t bound = prob_bound(rc.range, rc.rmask, p);
    if (bit) {
        rc.range = bound;
    } else {
        rc.low += bound;
        rc.range -= bound;
    }
    rce_normalize(rc);
}

// The low n bits of v, most significant first, at equal probability.
inline void rce_direct(RangeEncoder& rc, std::uint32_t v, unsigned n) {
    while (n != 0) {
        --n;
        rc.decoder_reads = 4 + rc.shifts;
        rc.range >>= 1;
        if (!((v >> n) & 1)) rc.low += rc.range;
        rce_normalize(rc);
    }
}

inline void rce_flush(RangeEncoder& rc) {
    for (int i = 0; i < 5; ++i) rce_shift_low(rc);
}

}  // namespace t01
