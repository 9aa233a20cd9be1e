// What the decoders of methods 0x83 and 0x85 share: the two copies of
// each decoder (byte_lz.h), the output room of their fast halves, and the
// copy of a match that may reach the output end.
//
// A decoder is written once, as a function always inlined into its
// callers; `byte_lz_decode` builds it into a plain function and into one
// compiled for SSE2, whose inlined 16-byte copies then take one load and
// one store each, and runs the copy that is asked for.
#pragma once

#include "codec/byte_lz/byte_lz.h"
#include "codec/lz/lz_copy.h"

#include <cstddef>
#include <cstdint>

namespace t01 {

using ByteLzBody = int (*)(ByteSource src, std::uint8_t* dst, std::uint32_t size);

template <ByteLzBody body>
__attribute__((target("sse2"))) int byte_lz_wide(ByteSource src, std::uint8_t* dst, std::uint32_t size) {
    return body(src, dst, size);
}

template <ByteLzBody body>
int byte_lz_plain(ByteSource src, std::uint8_t* dst, std::uint32_t size) {
    return body(src, dst, size);
}

template <ByteLzBody body>
int byte_lz_decode(ByteSource src, std::uint8_t* dst, std::uint32_t size, ByteLzCopy copy) {
    return copy == ByteLzCopy::wide ? byte_lz_wide<body>(src, dst, size) : byte_lz_plain<body>(src, dst, size);
}

// The output room that lets a match of at most 16 bytes be copied in
// 16-byte stripes without a check of its own (copy_match's stripes stay
// wide_room before the end): the decoders' fast halves run while the
// output has this much.
inline constexpr std::ptrdiff_t fast_dst = 32;
static_assert(fast_dst >= 16 + static_cast<std::ptrdiff_t>(wide_room), "a short match's stripes must fit");

// Copies a match of `count` bytes from `dist` back (dist <= bytes
// written), cut at the output end; answers the output position behind it,
// which is the end when the copy fills the output (the decode is done).
inline std::uint8_t* copy_match_cut(std::uint8_t* op, std::size_t dist, std::size_t count, std::uint8_t* oend) {
    const std::size_t room = static_cast<std::size_t>(oend - op);
    return copy_match(op, dist, count < room ? count : room, oend);
}

}  // namespace t01
