// The nibble code stream: the image header and every API call's parameters
// are 4-bit units packed two to a byte, high nibble first.
//
// A `NibbleStream` keeps up to 16 nibbles fetched ahead in a ring, one nibble
// per slot. Fetching always takes a whole byte (two slots); consuming takes
// one slot. Numbers on the stream are variable-length: the leading bits of
// the first nibble (and of the second and third, for the long forms) give
// the length, and a number of length L is its L nibbles read big-endian and
// cut to the width of its form. The nibble 7 escapes to the byte-count and
// code-byte forms (see `getnum_stream`).
//
// The ring rule. A plain read takes all of its nibbles from the ring without
// fetching in between, so it may take more than `held`: `held` then goes
// below zero and the surplus comes from slots that still hold the nibbles of
// sixteen positions earlier. The next fill fetches the bytes that were
// skipped that way, so the position behind a number is always exact even
// when its value is not. Encoders keep to the forms that are exact (every
// form up to 8 nibbles, the escapes, the 16-bit and 32-bit code forms).
//
// The record is copied by value (the API reader saves a whole stream and
// later puts it back) and its fields are used directly by the API reader,
// which gives bytes back to read raw values behind the nibbles.
//
// Reading past the last byte an encoder wrote takes whatever follows as
// nibbles; the stream has no end mark. A stream may be given a `limit`: the
// bytes at and behind it are fetched as 0 without touching memory, so a
// reader that runs over the end of its buffer sees zero nibbles instead of
// reading foreign memory. Positions keep counting past the limit exactly as
// they would without it, so the caller, which knows what its limit means,
// finds a read that ran over it by `nibbles_before_limit`. A number cut by
// the limit is no fault of the reader: the zeros behind the limit may make
// it malformed (7 b then 0 is no code byte), and then it reads as 0 instead,
// leaving the overrun for the caller to report.
#pragma once

#include <array>
#include <cstdint>

namespace t01 {

struct NibbleStream {
    std::array<std::uint8_t, 16> ring;  // nibbles fetched ahead, one per slot (0..15)
    const std::uint8_t* next_byte;      // next stream byte to fetch into `ring`
    std::int32_t read_pos;              // slot of the next nibble to consume, 0..15
    std::int32_t write_pos;             // slot for the next fetched high nibble; even
    std::int32_t held;                  // fetched nibbles not yet consumed (15 or 16 after a fill)
    const std::uint8_t* limit;          // bytes from here on fetch as 0; null: no limit
};

// Length of the ring, and how many bytes a start fetches.
inline constexpr std::int32_t ring_slots = 16;
inline constexpr std::int32_t start_bytes = ring_slots / 2;

// The value the reader answers for the register marker and for 7 0.
inline constexpr std::uint32_t register_marker_value = 0xffffffffu;

// The start when some of the eight bytes lie at or behind the limit.
void nibble_start_near_limit(NibbleStream& s, const std::uint8_t* address,
                             const std::uint8_t* limit);

// Starts a stream at `address`: fetches 8 bytes, 16 nibbles held. Every API
// call starts a stream, so the usual case, all eight bytes before the limit,
// is inline (2026-12-22: the out-of-line byte-by-byte start was a quarter
// of a minimal API call).
inline void nibble_start(NibbleStream& s, const std::uint8_t* address,
                         const std::uint8_t* limit = nullptr) {
    if (limit != nullptr && reinterpret_cast<std::uintptr_t>(address) + start_bytes >
                                reinterpret_cast<std::uintptr_t>(limit)) {
        nibble_start_near_limit(s, address, limit);
        return;
    }
    for (std::int32_t k = 0; k < start_bytes; ++k) {
        s.ring[static_cast<std::size_t>(2 * k)] = static_cast<std::uint8_t>(address[k] >> 4);
        s.ring[static_cast<std::size_t>(2 * k + 1)] = static_cast<std::uint8_t>(address[k] & 0xf);
    }
    s.next_byte = address + start_bytes;
    s.read_pos = 0;
    s.write_pos = 0;
    s.held = ring_slots;
    s.limit = limit;
}

// Fetches whole bytes while 14 or fewer nibbles are held.
void nibble_fill(NibbleStream& s);

// Consumes the next nibble (no fill).
inline std::uint8_t nibble_consume(NibbleStream& s) {
    std::uint8_t n = s.ring[static_cast<std::uint32_t>(s.read_pos)];
    s.read_pos = (s.read_pos + 1) % ring_slots;
    s.held -= 1;
    return n;
}

// The next nibble, not consumed (no fill).
inline std::uint8_t nibble_peek(const NibbleStream& s, std::int32_t ahead = 0) {
    return s.ring[static_cast<std::uint32_t>((s.read_pos + ahead) % ring_slots)];
}

// Takes `count` bytes, each two nibbles high first, into `out`: what
// `count` rounds of nibble_fill and two nibble_consume would take, and the
// stream is where they would leave it (as far as every reader that fills
// first can tell). The nibbles are copied from the stream's bytes at once
// instead of through the ring, which takes a fill per byte (a million for
// a content block of a MiB). The nibbles ahead must be the stream's own
// bytes (no nibble_unget before); at and behind the limit they are zeros.
void nibble_take_bytes(NibbleStream& s, std::uint8_t* out, std::size_t count);

// Puts `nibble` in front of the next one. On a full ring the last fetched
// byte is given back first (it is fetched again later).
void nibble_unget(NibbleStream& s, std::uint8_t nibble);

// Fills, then answers the length in nibbles of the number at the next nibble
// (1..8, 16, 20, 24, 32) without consuming it. Fatal for a 1111 1111 1111
// start.
std::int32_t getlen(NibbleStream& s);

// Reads one number. With `register_marker` set a lone nibble 6 answers
// 0xffffffff; otherwise 6 is the value 6.
std::uint32_t getnum_stream(NibbleStream& s, bool register_marker);

// Consumes one structured value (a tag and the content its class implies).
void skip_value(NibbleStream& s);

// The first byte of which no nibble has been consumed: a byte whose high
// nibble is consumed and whose low nibble is still held counts as consumed.
// `held` halves rounded down (toward minus infinity): after a read that took
// more nibbles than were held, `held` is negative and the end lies behind
// `next_byte`.
inline const std::uint8_t* nibble_stream_end(const NibbleStream& s) {
    return s.next_byte - (s.held >> 1);
}

// The nibbles between the next one to consume and the limit, counted in
// nibbles (a byte whose high nibble is consumed still holds one); negative
// once a read has consumed nibbles at or behind the limit. Only for a
// stream that has a limit.
inline std::int64_t nibbles_before_limit(const NibbleStream& s) {
    const auto nibble_at = [](const std::uint8_t* p) {
        return 2 * static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p));
    };
    return nibble_at(s.limit) - (nibble_at(s.next_byte) - s.held);
}

}  // namespace t01
