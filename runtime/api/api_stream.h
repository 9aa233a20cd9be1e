// The API parameter reader: one call's parameters on a nibble stream.
//
// On top of the stream's numbers `getnum_api` offers register operands (the
// marker 6, or any number reading as 0xffffffff, then a register index),
// power-of-two scaling of a few short forms, value blocks (a run of values
// from this stream or from memory elsewhere, as numbers or raw bytes, 16- or
// 32-bit words, counted or ended by a terminator) and the character mode of
// text output, which packs an eighth character into the top bits of seven.
//
// A value block opens inside one read (the register operand 488) and ends
// inside a later read of the same call. Blocks do not nest here: an
// introducer read while a block is open is refused, since it would lose the
// outer block's saved stream and count.
#pragma once

#include <cstdint>

#include "format/nibble_stream.h"
#include "runtime/debug/read_log.h"
#include "runtime/launch/records.h"

namespace t01 {

struct ApiStream {
    NibbleStream stream;         // the stream being read
    NibbleStream saved_stream;   // the call's own stream while a block is read elsewhere
    std::int32_t remaining;      // counted block: reads left; terminated: the terminator
    std::int32_t elem_mode;      // how values are taken (the element modes below)
    std::int32_t saved_elem_mode;  // elem_mode to return to when the block ends
    SavedRegisters* regs;        // the caller's saved registers
    std::uintptr_t stack_words;  // address of the caller's return word
    std::uint8_t redirected;     // the open block lies elsewhere
    std::uint8_t terminated;     // the open block ends at a terminator
    std::uint8_t block_open;     // a value block is open (nesting is refused)
    std::uint8_t opening;        // the open block's header is being read
    ReadLog reads;               // what this call's reads answered, for the trace
};

// Element modes (elem_mode): nibble numbers, or raw elements of the width
// in bits that the mode's value is.
enum : std::int32_t {
    elem_numbers = 0,
    elem_bytes = 8,
    elem_words16 = 16,
    elem_words32 = 32,
};

// Read kinds.
enum : int {
    read_ordinary = 0,  // scaling applies
    read_unscaled = 1,
    read_list = 9,      // answers -2 when a terminated block ends
};

inline constexpr std::uint32_t block_end_value = 0xfffffffeu;  // -2
inline constexpr std::int32_t no_block_count = 0x7fffffff;
inline constexpr std::uint32_t value_block_register = 488;

// Character mode of text output, process-wide.
struct CharMode {
    std::uint8_t mode;  // bit 0 on; bit 1 a non-zero packed character was delivered
    std::uint8_t bits;  // bit 7 of each character read, shifted in from 1
};
extern CharMode char_mode;

// Starts the reader on a call's stream; c_api then sets regs and stack_words.
inline void api_stream_start(ApiStream& api, const std::uint8_t* address) {
    nibble_start(api.stream, address);
    api.remaining = no_block_count;
    api.elem_mode = elem_numbers;
    api.saved_elem_mode = elem_numbers;
    api.redirected = 0;
    api.terminated = 0;
    api.block_open = 0;
    api.opening = 0;
    api.reads.count = 0;
}

std::uint32_t getnum_api_general(ApiStream& api, int kind);

inline std::uint32_t api_logged(ApiStream& api, std::uint32_t value) {
    read_log_add(api.reads, value);
    return value;
}

// One parameter value. Most values that calls carry, service numbers first,
// are one-nibble numbers 0..5 (neither the marker 6 nor the escape 7) read
// outside text output, with no block about to end and no fill due; those
// are answered here, exactly as the general reader would answer them
// (2026-12-22: a minimal call takes about 29 ns with this path, about 32
// without).
inline std::uint32_t getnum_api(ApiStream& api, int kind) {
    NibbleStream& s = api.stream;
    if (api.elem_mode == elem_numbers && char_mode.mode == 0 && !api.terminated && api.remaining > 1 &&
        s.held > ring_slots - 2 && nibble_peek(s) < 6) {
        api.remaining -= 1;
        return api_logged(api, nibble_consume(s));
    }
    // The reads inside this one (a register index, a block's header) are
    // part of its value, not values of their own.
    const std::uint32_t mark = api.reads.count;
    const std::uint32_t value = getnum_api_general(api, kind);
    api.reads.count = mark;
    return api_logged(api, value);
}

// One raw byte: the first byte the stream has not touched (its stream end).
// A nibble held from a half-read byte stays held and is the first nibble
// read after the raw bytes; nibble reading then goes on behind them.
std::uint8_t api_raw_byte(ApiStream& api);

// Consumes `nibble` when it is next (only while values are nibble numbers).
bool nibble_match(ApiStream& api, std::uint8_t nibble);

// Operand prefix rules; each does nothing while values are raw.
void pointer_operand_rule(ApiStream& api);       // no 4 in front: a register operand
void text_operand_rule(ApiStream& api);          // no 5 in front: a value block
void default_nibble_rule(ApiStream& api, std::uint8_t nibble);  // no 5 in front: the nibble

inline void char_mode_on() {
    char_mode.mode = 1;
    char_mode.bits = 1;
}
inline void char_mode_off() { char_mode.mode = 0; }

// Where the call's own stream stands: its stream end, or, while a block
// from elsewhere is still open, the end of the stream it will return to.
inline const std::uint8_t* api_stream_end(const ApiStream& api) {
    bool elsewhere_open = api.block_open && api.redirected;
    return nibble_stream_end(elsewhere_open ? api.saved_stream : api.stream);
}

}  // namespace t01
