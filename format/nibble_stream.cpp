// The nibble stream reader: ring, numbers, structured values.
//
// Number forms, by the first nibbles (a, then b, then c):
//   0xxx 1, 10xx 2, 110x 3, 1110 4 nibbles;  1111 then 0xxx/10xx/110x/1110:
//   5..8 nibbles;  1111 1111 then 0xxx/10xx/110x/1110: 16, 20, 24, 32.
// A number of length L is its L nibbles big-endian, prefix bits included,
// cut by `number_masks[L]`. Behind the escape nibble 7 a one-nibble number n
// is a byte count (n bytes of value follow, no prefix bits; 7 0 is -1) and a
// two-nibble number is a code byte (0xB8..0xBE) that selects a shifted value,
// a counted run of nibbles, or a little-endian 16-, 32- or 64-bit value.
#include "format/nibble_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "format/stream_fault.h"

namespace t01 {

namespace {

// Masks by which a number is cut to its width, indexed by mask class (the
// length of the form, or 2n + 2 behind the escape 7 n). Classes that no
// form uses stay 0.
constexpr std::array<std::uint32_t, 33> number_masks = [] {
    std::array<std::uint32_t, 33> m{};
    m[1] = 0x7;
    m[2] = 0x3f;
    m[3] = 0x1ff;
    m[4] = 0xfff;
    m[5] = 0x7fff;
    m[6] = 0x3ffff;
    m[7] = 0x1fffff;
    m[8] = 0xffffff;
    for (int c : {10, 12, 14, 16, 20, 24, 32}) m[static_cast<std::size_t>(c)] = 0xffffffff;
    return m;
}();

constexpr std::uint8_t escape_nibble = 7;
constexpr std::uint8_t marker_nibble = 6;

// Code bytes behind the escape.
constexpr std::uint32_t code_shift = 0xB8;       // v << s
constexpr std::uint32_t code_shift_ones = 0xB9;  // v << s, then s one-bits
constexpr std::uint32_t code_counted = 0xBA;     // n nibbles big-endian
constexpr std::uint32_t code_reserved = 0xBB;
constexpr std::uint32_t code_le16 = 0xBC;
constexpr std::uint32_t code_le32 = 0xBD;
constexpr std::uint32_t code_le64 = 0xBE;

// Fetches one byte into the two slots at `write_pos`.
inline void fetch_byte(NibbleStream& s) {
    std::uint8_t byte = 0;
    if (s.limit == nullptr ||
        reinterpret_cast<std::uintptr_t>(s.next_byte) < reinterpret_cast<std::uintptr_t>(s.limit))
        byte = *s.next_byte;
    std::uint32_t w = static_cast<std::uint32_t>(s.write_pos);
    s.ring[w] = static_cast<std::uint8_t>(byte >> 4);
    s.ring[w + 1] = static_cast<std::uint8_t>(byte & 0xf);
    s.next_byte += 1;
    s.held += 2;
    s.write_pos = (s.write_pos + 2) % ring_slots;
}

// Takes `count` nibbles big-endian without filling (the ring rule): bits
// shifted out of the 32-bit accumulator are lost.
std::uint32_t take_big_endian(NibbleStream& s, std::int32_t count) {
    std::uint32_t acc = 0;
    for (std::int32_t i = 0; i < count; ++i) acc = (acc << 4) | nibble_consume(s);
    return acc;
}

// Takes `bytes` bytes stored low byte first, each byte high nibble first,
// and keeps the low 32 bits.
std::uint32_t take_little_endian(NibbleStream& s, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        std::uint32_t hi = nibble_consume(s);
        std::uint32_t byte = (hi << 4) | nibble_consume(s);
        if (i < 4) value |= byte << (8 * i);
    }
    return value;
}

// The ring holds at most this many nibbles, so a counted run (0xBA) longer
// than this could only push `held` ever further below zero and make the next
// fill fetch as far as the count claims. Such counts are refused.
constexpr std::uint32_t counted_run_max = ring_slots;

// The shift forms (0xB8, 0xB9) hold two inner numbers, which may be shift
// forms again, so a number is a tree and its reader recurses. No encoder
// nests more than a level or two; a stream that nests deeper than this is
// refused before it can run the reader (which runs on the application's
// stack during API calls) out of stack.
constexpr int nesting_max = 64;

std::uint32_t read_number(NibbleStream& s, bool register_marker, int depth);

// A fault in a number whose nibbles ran over the limit is the stream's end,
// not a malformed number: the number reads as 0, and the caller reports the
// overrun (see the header).
std::uint32_t malformed(const NibbleStream& s, const char* message) {
    if (s.limit != nullptr && nibbles_before_limit(s) < 0) return 0;
    stream_fault(message);
}

// After the escape nibbles: the byte-count and code-byte forms.
std::uint32_t read_escaped(NibbleStream& s, int depth) {
    std::int32_t len = getlen(s);
    if (len >= 8) return take_big_endian(s, len) & number_masks[static_cast<std::size_t>(len)];
    if (len == 1) {
        std::uint32_t n = nibble_consume(s);  // 0..6: sevens were all consumed
        nibble_fill(s);
        if (n == 0) return register_marker_value;
        return take_big_endian(s, static_cast<std::int32_t>(2 * n)) & number_masks[2 * n + 2];
    }
    if (len != 2) {
        // The nibbles the length came from: a, and b for lengths 5 to 7.
        nibble_consume(s);
        if (len >= 5) nibble_consume(s);
        return malformed(s, "error-4");
    }

    std::uint32_t code = nibble_consume(s);
    code = (code << 4) | nibble_consume(s);
    nibble_fill(s);
    switch (code) {
        case code_shift:
        case code_shift_ones: {
            if (depth >= nesting_max) stream_fault("getnum_stream: nested too deep.");
            std::uint32_t shift = read_number(s, false, depth + 1) % 32;
            std::uint32_t value = read_number(s, false, depth + 1) << shift;
            if (code == code_shift_ones) value |= (std::uint32_t{1} << shift) - 1;
            return value;
        }
        case code_counted: {
            // A count of 0, or one that reads as negative, takes no nibbles
            // and answers 0.
            std::uint32_t count = getnum_stream(s, false);
            if (static_cast<std::int32_t>(count) <= 0) return 0;
            if (count > counted_run_max) return malformed(s, "getnum_stream: count too long.");
            return take_big_endian(s, static_cast<std::int32_t>(count)) & number_masks[10];
        }
        case code_reserved:
            return malformed(s, "error-5");
        case code_le16:
            return take_little_endian(s, 2);
        case code_le32:
            return take_little_endian(s, 4);
        case code_le64:
            return take_little_endian(s, 8);
        default:
            return malformed(s, "error-6");
    }
}

}  // namespace

void nibble_start_near_limit(NibbleStream& s, const std::uint8_t* address, const std::uint8_t* limit) {
    s.next_byte = address;
    s.limit = limit;
    s.read_pos = 0;
    s.write_pos = 0;
    s.held = 0;
    for (std::int32_t k = 0; k < start_bytes; ++k) fetch_byte(s);
    // Eight fetches brought `write_pos` round to slot 0 again.
}

void nibble_fill(NibbleStream& s) {
    while (s.held <= ring_slots - 2) fetch_byte(s);
}

void nibble_take_bytes(NibbleStream& s, std::uint8_t* out, std::size_t count) {
    // The next nibble's place: `held` nibbles before next_byte (behind it
    // when a read took more than was held; the next fill fetches the bytes
    // in between). `(held + 1) >> 1` rounds toward plus infinity.
    const std::uint8_t* const at = s.next_byte - ((s.held + 1) >> 1);
    const bool odd = (s.held & 1) != 0;  // the next nibble is a low one
    const auto address = [](const std::uint8_t* p) { return reinterpret_cast<std::uintptr_t>(p); };
    // Bytes of [at, at + count + odd) before the limit; the rest are zeros.
    std::size_t readable = count + odd;
    if (s.limit != nullptr)
        readable = address(at) >= address(s.limit) ? 0 : std::min(readable, address(s.limit) - address(at));

    if (count == 0) {
        // Nothing to copy (and `out` may be null).
    } else if (!odd) {
        std::memcpy(out, at, readable);
        std::memset(out + readable, 0, count - readable);
    } else {
        const auto byte = [&](std::size_t i) -> unsigned { return i < readable ? at[i] : 0u; };
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<std::uint8_t>((byte(i) & 0xf) << 4 | byte(i + 1) >> 4);
    }

    nibble_start(s, at + count, s.limit);
    if (odd) nibble_consume(s);
}

void nibble_unget(NibbleStream& s, std::uint8_t nibble) {
    if (s.held > ring_slots - 1) {
        // No free slot: give back the last fetched byte.
        s.next_byte -= 1;
        s.held -= 2;
        s.write_pos = (s.write_pos + ring_slots - 2) % ring_slots;
    }
    s.held += 1;
    s.read_pos = (s.read_pos + ring_slots - 1) % ring_slots;
    s.ring[static_cast<std::uint32_t>(s.read_pos)] = nibble;
}

std::int32_t getlen(NibbleStream& s) {
    nibble_fill(s);
    std::uint8_t a = nibble_peek(s);
    if (a < 0x8) return 1;
    if (a < 0xC) return 2;
    if (a < 0xE) return 3;
    if (a == 0xE) return 4;
    std::uint8_t b = nibble_peek(s, 1);
    if (b < 0x8) return 5;
    if (b < 0xC) return 6;
    if (b < 0xE) return 7;
    if (b == 0xE) return 8;
    std::uint8_t c = nibble_peek(s, 2);
    if (c < 0x8) return 16;
    if (c < 0xC) return 20;
    if (c < 0xE) return 24;
    if (c == 0xE) return 32;
    stream_fault("getlen: too long.");
}

std::uint32_t getnum_stream(NibbleStream& s, bool register_marker) {
    return read_number(s, register_marker, 0);
}

namespace {

std::uint32_t read_number(NibbleStream& s, bool register_marker, int depth) {
    std::int32_t len = getlen(s);
    std::uint8_t first = nibble_peek(s);
    if (register_marker && first == marker_nibble) {
        nibble_consume(s);
        return register_marker_value;
    }
    if (first == escape_nibble) {
        // A run of escapes acts as one.
        do {
            nibble_consume(s);
            nibble_fill(s);
        } while (nibble_peek(s) == escape_nibble);
        return read_escaped(s, depth);
    }
    return take_big_endian(s, len) & number_masks[static_cast<std::size_t>(len)];
}

// True when every nibble the ring can still give came from bytes at or
// behind the limit: from here on the stream reads as zero nibbles only.
bool exhausted(const NibbleStream& s) {
    return s.limit != nullptr && reinterpret_cast<std::uintptr_t>(s.next_byte) >=
                                     reinterpret_cast<std::uintptr_t>(s.limit) + start_bytes;
}

// A count as the skip rule takes it: one that reads as negative is 0.
std::uint32_t read_count(NibbleStream& s) {
    std::uint32_t n = getnum_stream(s, false);
    return static_cast<std::int32_t>(n) < 0 ? 0 : n;
}

// A skip that stops at the limit with content still to come takes one more
// (zero) nibble: an exhausted stream's position is at the limit or behind
// it, and this puts it behind, where the caller sees that the value ran
// over the limit.
void stop_at_limit(NibbleStream& s) {
    nibble_fill(s);
    nibble_consume(s);
}

}  // namespace

// A structured value's content is a fixed number of items behind its tag,
// and the items of a nested value (tags 12..15) are structured values
// themselves with nothing behind them. So skipping needs no recursion: a
// count of values still to skip is enough, and nesting depth costs no stack.
// Past a stream's limit every read is a zero nibble (the tag 0, which has no
// content), so the skip stops there instead of counting through zeros.
void skip_value(NibbleStream& s) {
    std::uint64_t pending = 1;
    while (pending > 0) {
        if (exhausted(s)) return stop_at_limit(s);
        pending -= 1;
        std::uint32_t tag = getnum_stream(s, false);
        if (tag == 0 || tag >= 32) continue;
        if (tag <= 11) {
            getnum_stream(s, false);
            continue;
        }
        std::uint32_t count = read_count(s);
        if (tag <= 15) {
            pending += count;
        } else if (tag <= 23) {
            for (std::uint32_t i = 0; i < count; ++i) {
                if (exhausted(s)) return stop_at_limit(s);
                nibble_fill(s);
                nibble_consume(s);
            }
        } else {
            for (std::uint32_t i = 0; i < count; ++i) {
                if (exhausted(s)) return stop_at_limit(s);
                getnum_stream(s, false);
            }
        }
    }
}

}  // namespace t01
