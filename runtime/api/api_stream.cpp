// getnum_api: one parameter value, in five steps.
//
//   1. A packed character is due (character mode, eight values read): it is
//      this read's value.
//   2. Otherwise a value by elem_mode: a nibble number (scaled for ordinary
//      reads; 0xffffffff means a register operand follows) or a raw byte,
//      16- or 32-bit word taken behind the nibbles still held.
//   3. A register operand: its index, then the place's value, or the
//      value-block introducer 488.
//   4. Block bookkeeping: a counted block counts down, a terminated block
//      compares with its terminator; the block's end puts back the mode and,
//      for a block elsewhere, the call's own stream.
//   5. Character conversion in character mode.
//
// Raw values are taken where the stream has touched no byte yet, so the
// nibbles held in the ring when a raw block starts are given back byte by
// byte (for words down to what an aligned word leaves) and are read again
// after the block.
#include "runtime/api/api_stream.h"

#include "runtime/api/guest_access.h"
#include "runtime/api/registers.h"
#include "runtime/end/process_end.h"

namespace t01 {

CharMode char_mode{};

namespace {

// Gives back the last fetched `bytes` bytes of the ring.
inline void give_back(NibbleStream& s, std::int32_t bytes) {
    s.next_byte -= bytes;
    s.held -= 2 * bytes;
    s.write_pos = (s.write_pos + ring_slots - 2 * bytes) % ring_slots;
}

inline bool block_ends_here(ApiStream& api, std::uint32_t value) {
    if (api.terminated) return value == static_cast<std::uint32_t>(api.remaining);
    api.remaining = static_cast<std::int32_t>(static_cast<std::uint32_t>(api.remaining) - 1);
    return api.remaining == 0;
}

inline void end_block(ApiStream& api) {
    api.terminated = 0;
    api.remaining = no_block_count;
    api.elem_mode = api.saved_elem_mode;
    api.block_open = 0;
    if (api.redirected) api.stream = api.saved_stream;
    api.redirected = 0;
}

// Scaling of ordinary reads: a few short forms stand for powers of two.
inline std::uint32_t scaled(std::int32_t len, std::uint32_t value) {
    if (len == 2 && value >= 60 && value <= 63) return 64u << (value - 60);
    if (len == 3 && value >= 496 && value <= 511) return 1024u << (value - 496);
    if (len == 4 && value >= 4032 && value <= 4037) return 0x4000000u << (value - 4032);
    return value;
}

// Digits and the letters A..F have short codes in character mode.
inline std::uint32_t char_digit_map(std::uint32_t value) {
    if (value >= 16 && value <= 25) value += 32;
    if (value >= 26 && value <= 31) value += 39;
    return value;
}

std::uint32_t raw_value(ApiStream& api) {
    NibbleStream& s = api.stream;
    std::uint32_t word;
    switch (api.elem_mode) {
        case elem_bytes:
            return api_raw_byte(api);
        case elem_words16:
            nibble_fill(s);
            if (reinterpret_cast<std::uintptr_t>(s.next_byte) & 1) give_back(s, 1);
            while (s.held > 3) give_back(s, 2);
            word = guest_load16(reinterpret_cast<std::uintptr_t>(s.next_byte));
            s.next_byte += 2;
            return word;
        case elem_words32:
            nibble_fill(s);
            while (reinterpret_cast<std::uintptr_t>(s.next_byte) & 3) give_back(s, 1);
            while (s.held > 7) give_back(s, 4);
            word = guest_load32(reinterpret_cast<std::uintptr_t>(s.next_byte));
            s.next_byte += 4;
            return word;
        default:
            fatal_line("getnum_api: error");
    }
}

// The block's header: its form (bit 0 terminated, bit 1 elsewhere; 0 to 3),
// the size of its elements in bytes (0 nibble numbers; 1 unless the stream
// says), its count or terminator (0 for a terminated block of bytes unless
// the stream says), and for a block elsewhere its address.
std::uint32_t open_value_block(ApiStream& api) {
    const std::uint32_t form = getnum_api(api, read_ordinary);
    if (api.block_open) fatal_line("getnum_api: value blocks do not nest");
    api.block_open = 1;
    api.opening = 1;
    api.redirected = 1;
    api.saved_elem_mode = api.elem_mode;
    api.terminated = form & 1;

    default_nibble_rule(api, 1);
    std::uint32_t element_size = getnum_api(api, read_ordinary);
    if (element_size == 3) element_size = 4;
    if (api.terminated && element_size == 1) default_nibble_rule(api, 0);
    const std::uint32_t count_or_terminator = getnum_api(api, read_ordinary);

    if (form <= 1) {
        api.redirected = 0;
    } else if (form <= 3) {
        pointer_operand_rule(api);
        const std::uint32_t address = getnum_api(api, read_ordinary);
        api.saved_stream = api.stream;
        // The block is read under the call stream's limit (none in a run).
        nibble_start(api.stream, guest_bytes(address), api.stream.limit);
    } else {
        fatal_line("getnum_api: internal error: 6x...");
    }

    api.opening = 0;
    api.remaining = static_cast<std::int32_t>(count_or_terminator);
    // The element's width in bits is its mode; a size above 4 makes no
    // mode, which is refused when a value of the block is taken.
    api.elem_mode = static_cast<std::int32_t>(8 * element_size);
    if (api.terminated) return block_end_value;
    api.remaining = static_cast<std::int32_t>(count_or_terminator + 1);
    return count_or_terminator;
}

}  // namespace

std::uint8_t api_raw_byte(ApiStream& api) {
    NibbleStream& s = api.stream;
    give_back(s, s.held >> 1);
    s.held &= 1;
    s.write_pos = (s.read_pos + s.held) % ring_slots;
    const auto byte = static_cast<std::uint8_t>(guest_load8(reinterpret_cast<std::uintptr_t>(s.next_byte)));
    s.next_byte += 1;
    return byte;
}

std::uint32_t getnum_api_general(ApiStream& api, int kind) {
    for (;;) {
        std::uint32_t value;
        bool packed = false;

        // 1. The packed character of the last seven values.
        if (char_mode.mode != 0 && (char_mode.bits & 0x80) != 0) {
            const std::uint32_t packed_char = char_mode.bits & 0x7f;
            char_mode.bits = 1;
            if (packed_char != 0) char_mode.mode |= 2;
            // Packed zeros are dropped until a non-zero one was delivered.
            packed = (char_mode.mode & 2) != 0;
            value = packed_char;
        }

        if (!packed) {
            if (api.elem_mode == elem_numbers) {
                // 2. A nibble number.
                std::int32_t len = getlen(api.stream);
                value = getnum_stream(api.stream, true);
                if (kind == read_ordinary) value = scaled(len, value);
                if (value == register_marker_value) {
                    // 3. A register operand.
                    std::uint32_t index = getreg32idx(api);
                    if (index - 64 <= 0x7fffffb3u) {
                        if (index != value_block_register)
                            fatal_verbatim("getnum_api: internal error: 6...\ni=%d", static_cast<int>(index));
                        value = open_value_block(api);
                    } else {
                        value = read_reg32(api, index);
                    }
                }
            } else {
                value = raw_value(api);
            }
        }

        // 4. Block bookkeeping.
        if (block_ends_here(api, value)) {
            // The header of a terminated block is read while the block
            // already compares with its terminator, which is then still the
            // count of the call's reads: a header number equal to it would
            // end the block before it has a stream to go back to.
            if (api.opening) fatal_line("getnum_api: value block ends inside its header");
            bool at_terminator = api.terminated != 0;
            end_block(api);
            if (at_terminator) {
                if (kind == read_list) return block_end_value;
                continue;  // the terminator itself is never answered
            }
        }

        // 5. Character conversion.
        if (char_mode.mode != 0) {
            if (!packed) {
                char_mode.bits = static_cast<std::uint8_t>((std::uint32_t{char_mode.bits} << 1) | ((value >> 7) & 1));
                value &= 0x7f;
            }
            value = char_digit_map(value);
        }
        return value;
    }
}

bool nibble_match(ApiStream& api, std::uint8_t nibble) {
    if (api.elem_mode != elem_numbers) return false;
    // A ring that a long plain read left at or below zero is filled too, so
    // the nibble compared is the real next one.
    if (api.stream.held <= 0) nibble_fill(api.stream);
    if (nibble_peek(api.stream) != nibble) return false;
    nibble_consume(api.stream);
    return true;
}

void pointer_operand_rule(ApiStream& api) {
    if (api.elem_mode != elem_numbers) return;
    if (!nibble_match(api, 4)) nibble_unget(api.stream, 6);
}

void text_operand_rule(ApiStream& api) {
    if (api.elem_mode != elem_numbers) return;
    if (!nibble_match(api, 5)) {
        // Put back so that 6 d e 8, the value-block introducer, reads next.
        nibble_unget(api.stream, 8);
        nibble_unget(api.stream, 14);
        nibble_unget(api.stream, 13);
        nibble_unget(api.stream, 6);
    }
}

void default_nibble_rule(ApiStream& api, std::uint8_t nibble) {
    if (api.elem_mode != elem_numbers) return;
    if (!nibble_match(api, 5)) nibble_unget(api.stream, nibble);
}


}  // namespace t01
