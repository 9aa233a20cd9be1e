// The two unpacking steps of start-up, between reading the app file and
// loading the image.
//
// `unwrap_container` decodes an app file that is a container (into
// `code_buffer`, then copied back), silently: when the file is no container,
// or its decode fails, or its declared size does not fit the work areas,
// the file's bytes stay as read and the magic check that follows decides
// (such a file begins with a method byte, so it ends with "Not TOMBOL01
// file.").
//
// `expand_compact` expands an image in the compact form (magic, then 0x70):
// it builds a method-0x89 container stream in `code_buffer` from the image's
// header bytes and payload and decodes it into `file_buffer` from offset 2
// on. It ends the process with "Unknown .t01 format" for a form it does not
// know and "Broken .t01 format" for one it cannot expand: a header cut
// short, a stream too long for `code_buffer`, a decoded size that does not
// end at least `read_ahead_room` bytes before the end of `file_buffer`, or a
// failed decode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace t01 {

// The image reader fetches up to this many bytes past an image's end.
inline constexpr std::size_t read_ahead_room = 16;

inline constexpr std::uint8_t compact_form_marker = 0x70;

struct unpack_areas {
    std::uint8_t* file_buffer;
    std::size_t file_capacity;
    std::uint8_t* code_buffer;
    std::size_t code_capacity;
};

// `length` bytes were read into file_buffer (at most file_capacity -
// read_ahead_room). Answers the image's length afterwards.
std::size_t unwrap_container(const unpack_areas& areas, std::size_t length);

// file_buffer holds an image of `length` bytes whose bytes 0..2 are the
// magic and the marker. Answers the expanded image's length, 2 + the
// decoded size; ends the process on failure.
std::size_t expand_compact(const unpack_areas& areas, std::size_t length);

}  // namespace t01
