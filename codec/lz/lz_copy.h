// Output copies of the byte-oriented methods (0x83 and 0x85).
//
// A match copies `len` bytes from `dist` bytes back, and the result must be
// that of a byte-by-byte copy, which repeats the last `dist` bytes when the
// copy overlaps what it writes. Wide stripes give that result as long as
// each stripe reads only bytes written before it: a stripe of 8 bytes is
// safe for dist >= 8, one of 16 for dist >= 16. A shorter distance makes
// the output periodic with period dist; after the first `wide_dist` bytes
// (a multiple of dist that is at least 8) are copied singly, every byte
// equals the one `wide_dist` back, so the rest goes in 8-byte stripes from
// there.
//
// Stripes and wide literal runs write up to 15 bytes past their end. They
// are used only while `wide_room` bytes stay between that end and the
// output end; the spilled bytes lie inside the output and are written again
// by what follows, since a decode fills its output in order up to the end
// (and after a failure callers do not use the output). Near the end every
// byte is copied singly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace t01 {

inline constexpr std::size_t wide_room = 16;

inline void copy_stripe8(std::uint8_t* to, const std::uint8_t* from) {
    std::memcpy(to, from, 8);
}

inline void copy_stripe16(std::uint8_t* to, const std::uint8_t* from) {
    std::memcpy(to, from, 16);
}

// Needs dist <= bytes already written and len <= oend - op; answers the new
// output position op + len.
inline std::uint8_t* copy_match(std::uint8_t* op, std::size_t dist, std::size_t len,
                                const std::uint8_t* oend) {
    const std::uint8_t* from = op - dist;
    std::uint8_t* const stop = op + len;
    if (static_cast<std::size_t>(oend - stop) >= wide_room) {
        if (dist >= 16) {
            do {
                copy_stripe16(op, from);
                op += 16;
                from += 16;
            } while (op < stop);
            return stop;
        }
        if (dist >= 8) {
            do {
                copy_stripe8(op, from);
                op += 8;
                from += 8;
            } while (op < stop);
            return stop;
        }
        if (dist == 1) {
            std::memset(op, *from, len);
            return stop;
        }
        // dist 2..7: the smallest multiple of dist that is at least 8.
        static constexpr std::uint8_t wide_dist[8] = {0, 8, 8, 9, 8, 10, 12, 14};
        const std::size_t wd = wide_dist[dist];
        if (len > wd) {
            for (std::size_t i = 0; i < wd; ++i) op[i] = from[i];
            op += wd;
            from = op - wd;
            do {
                copy_stripe8(op, from);
                op += 8;
                from += 8;
            } while (op < stop);
            return stop;
        }
    }
    while (op < stop) *op++ = *from++;
    return stop;
}

// A match of at most 16 bytes where the output has room for 16 + wide_room
// (the decoders' fast halves): the common distances in one or two stripes
// without further checks, answering op + len.
inline std::uint8_t* copy_short_match(std::uint8_t* op, std::size_t dist, std::size_t len,
                                      const std::uint8_t* oend) {
    if (dist >= 16) {
        copy_stripe16(op, op - dist);
        return op + len;
    }
    if (dist >= 8) {
        // The second stripe reads up to op + 8, written by the first.
        copy_stripe8(op, op - dist);
        copy_stripe8(op + 8, op + 8 - dist);
        return op + len;
    }
    return copy_match(op, dist, len, oend);
}

// Copies a literal run of n bytes from `ip`, which has at least n readable
// bytes (and `iend`), to `op`, which has room for n (and `oend`).
inline void copy_literals(std::uint8_t* op, const std::uint8_t* ip, std::size_t n,
                          const std::uint8_t* oend, const std::uint8_t* iend) {
    if (n <= 16 && static_cast<std::size_t>(oend - op) >= wide_room &&
        static_cast<std::size_t>(iend - ip) >= 16) {
        copy_stripe16(op, ip);
        return;
    }
    std::memcpy(op, ip, n);
}

}  // namespace t01
