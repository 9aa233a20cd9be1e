// A TOMBOL01 image: its magic, the vocabulary of its header, and the sizes
// it must fit to be run.
//
// An image begins with the magic 0x54 0x01, unless byte 2 marks the compact
// form (codec/compact/compact_form.h). The body behind the magic is a
// nibble stream (nibble_stream.h) that begins with a directive count n.
//
// n = 0, the simple form:
//     flags F, then 0..2 register start values (F bits 3-4: EAX, EAX ECX),
//     then raw code from the first unconsumed byte to the image end.
//     F bit 0: the code is prefixed with FF 16 (CALL [ESI], an API call whose
//     parameters are the code's first bytes); bit 1: no newline at exit;
//     bit 2: no relative-jump conversion.
// n >= 1, the directive form: n structured values,
//     0            nothing
//     3 F          bits 1 and 2 as above, for the code blocks that follow
//     4 5 8..11 x  ignored
//     12 m ...     m structured values, skipped
//     13 m ...     a section block of m entries; each tag-13 directive is the
//                  next section (code, then data) unless an entry says:
//                    0 nothing        1 s  section s      2 x  ignored
//                    4 e  entry offset (code section)
//                    20 c nibbles     a content block of c div 2 bytes
//                    25 c k x...      relocations: base kind k (0 the code
//                                     area, 1 the data region), c - 1
//                                     offsets, each from the end of the
//                                     previous patched word (bytes in code,
//                                     words in data)
//
// Code blocks are placed one after another, each followed by a RET; data
// blocks one after another from `guest_data` in the application's memory
// of `guest_memory_size` bytes, each followed by `data_block_padding` zero
// bytes.
//
// The loader reads an app file of at most `file_read_limit` bytes into a
// file buffer of `file_buffer_size`, unwraps or expands it there (with a
// code buffer of `code_buffer_size` as the work area), and loads its code
// into that code buffer. What writes or expands images for the loader keeps
// to the same sizes, so that what it accepts is what the loader can run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace t01 {

inline constexpr std::array<std::uint8_t, 2> image_magic = {0x54, 0x01};

// Whether the two bytes at `bytes` are the magic.
inline bool has_image_magic(const std::uint8_t* bytes) {
    return bytes[0] == image_magic[0] && bytes[1] == image_magic[1];
}

// Directive tags.
enum : std::uint32_t {
    directive_none = 0,
    directive_flags = 3,
    directive_skip_values = 12,
    directive_sections = 13,
};

// Section-entry tags.
enum : std::uint32_t {
    entry_none = 0,
    entry_section = 1,
    entry_ignored = 2,
    entry_start = 4,
    entry_content = 20,
    entry_relocations = 25,
};

// Header flag bits (F above).
inline constexpr std::uint32_t flag_prefix = 1;
inline constexpr std::uint32_t flag_no_newline = 2;
inline constexpr std::uint32_t flag_no_conversion = 4;
inline constexpr unsigned flag_registers_shift = 3;  // two bits: 0, 1 or 2 start registers

// The simple form's prefix: call *(%esi).
inline constexpr std::array<std::uint8_t, 2> api_call_prefix = {0xFF, 0x16};

inline constexpr std::uint32_t data_block_padding = 32;

// The application's memory, and where in it the data blocks begin.
inline constexpr std::size_t guest_memory_size = 0x400000;
inline constexpr std::uint32_t guest_data = 0x100000;

inline constexpr std::size_t file_buffer_size = 0x100000;
inline constexpr std::size_t code_buffer_size = 0x100000;

// The image reader fetches up to this many bytes past an image's end.
inline constexpr std::size_t read_ahead_room = 16;

// The most the loader reads of a file: room for those fetches is left.
inline constexpr std::size_t file_read_limit = file_buffer_size - read_ahead_room;
static_assert(file_read_limit == 0xffff0);

}  // namespace t01
