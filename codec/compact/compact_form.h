// The compact image form: a TOMBOL01 image whose body is a method-0x89
// stream without a container around it.
//
// Layout: the magic 0x54 0x01, the marker 0x70, a form byte 0x1N, a size
// code for the body's length - 4, and the body as a method-0x89 stream. The
// size code takes 1 to 4 bytes, by its first byte: 0xxxxxxx, 10xxxxxx and
// one byte, 110xxxxx and two, 1110xxxx and three (the value big-endian in
// the x bits); a first byte of 0xF0 or above names no form. The form
// nibble N = 1, 2 or 3 leaves the stream's type byte out (0x15, 0x19 or
// 0x21, which the expansion puts back); N = 0 keeps the stream's own.
//
// `compact_expand` turns the form back into the full image: it builds a
// method-0x89 container stream in a work area from the header bytes and the
// payload and decodes it behind the magic. The encoder is
// compact_encoder.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace t01 {

inline constexpr std::uint8_t compact_form_marker = 0x70;

// The type byte that each form nibble puts back (0: the stream's own).
inline constexpr std::array<std::uint8_t, 4> compact_type_bytes = {0x00, 0x15, 0x19, 0x21};

// The largest size code, in the four-byte form.
inline constexpr std::uint32_t compact_max_size_code = 0x0FFFFFFF;

// Where an image is expanded: `file_buffer` holds it, `code_buffer` is the
// work area for the stream built from it.
struct UnpackAreas {
    std::uint8_t* file_buffer;
    std::size_t file_capacity;
    std::uint8_t* code_buffer;
    std::size_t code_capacity;
};

enum class CompactFault : std::uint8_t {
    none,
    unknown_form,  // a form byte or a size code the form does not have
    broken,        // cut short, too large for the areas, or a body that does not decode
};

// The fault as the loader reports it: "Unknown .t01 format" or "Broken .t01
// format".
const char* compact_fault_message(CompactFault fault);

struct CompactExpansion {
    std::size_t length;   // the expanded image's length, 2 + the decoded size
    CompactFault fault;  // none when expanded
};

// file_buffer holds an image of `length` bytes whose bytes 0..2 are the
// magic and the marker. Expands it in place: from offset 2 on, file_buffer
// then holds the decoded body. Broken also when the decoded size does not
// end at least `read_ahead_room` bytes before the end of file_buffer, or the
// stream does not fit code_buffer. Reads and writes nothing outside the
// areas, whatever the bytes.
CompactExpansion compact_expand(const UnpackAreas& areas, std::size_t length);

}  // namespace t01
