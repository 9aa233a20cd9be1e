// Writing nibble streams: 4-bit units two to a byte, high nibble first, and
// the variable-length numbers the image header is made of.
//
// The header is read with the register marker off, so every number here is
// a plain one: 0..6 fit one nibble (7 is the escape), then forms of 2 to 8
// nibbles carry 6, 9, 12, 15, 18, 21 and 24 value bits behind their prefix,
// and larger values go behind the escape. `put_number` writes the shortest
// form; `put_number_as` writes a chosen one. The 16-nibble form reads back
// as its value only when the reader holds all 16 nibbles, and the 20-, 24-
// and 32-nibble forms (and counted runs longer than the reader's ring) never
// do: they exist to test the reader's documented behaviour.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace t01 {

struct NibbleWriter {
    std::vector<std::uint8_t> bytes;  // the stream so far
    bool half = false;                // the last byte holds only its high nibble
};

enum class NumberForm : std::uint8_t {
    shortest,
    plain1, plain2, plain3, plain4, plain5, plain6, plain7, plain8,
    plain16, plain20, plain24, plain32,
    bytes1, bytes2, bytes3, bytes4, bytes5, bytes6,  // 7 n and n value bytes
    shift,    // 7 b 8 s v: v << s, s the value's trailing zero bits
    ones,     // 7 b 9 s v: (v << s) | (2^s - 1), s its trailing one bits
    counted,  // 7 b a n and n nibbles, n as few as hold the value
    le16,     // 7 b c and 4 nibbles, low byte first
    le32,     // 7 b d and 8 nibbles
    le64,     // 7 b e and 16 nibbles (the high half 0)
    minus1,   // 7 0, for 0xffffffff only
};

// The form a name gives ("shortest", "plain1".."plain8", "plain16",
// "plain20", "plain24", "plain32", "bytes1".."bytes6", "shift", "ones",
// "counted", "le16", "le32", "le64", "minus1"), or nothing.
std::optional<NumberForm> number_form_named(std::string_view name);

void put_nibble(NibbleWriter& w, unsigned nibble);

// The nibbles of each byte, high then low.
void put_byte_nibbles(NibbleWriter& w, std::span<const std::uint8_t> bytes);

// The shortest form of v.
void put_number(NibbleWriter& w, std::uint32_t v);

// v in `form`; false (and nothing written) when v does not fit the form.
bool put_number_as(NibbleWriter& w, std::uint32_t v, NumberForm form);

// The number of nibbles written so far.
std::size_t nibble_count(const NibbleWriter& w);

}  // namespace t01
