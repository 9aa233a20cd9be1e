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
// `expand_compact` expands an image in the compact form (magic, then 0x70)
// behind its magic (codec/compact/compact_form.h). It ends the process with
// "Unknown .t01 format" for a form it does not know and "Broken .t01
// format" for one it cannot expand: a header cut short, a stream too long
// for `code_buffer`, a decoded size that does not end at least
// `read_ahead_room` bytes before the end of `file_buffer`, or a failed
// decode.
#pragma once

#include <cstddef>

#include "codec/compact/compact_form.h"
#include "format/image.h"

namespace t01 {

// `length` bytes were read into file_buffer (at most file_capacity -
// read_ahead_room). Answers the image's length afterwards.
std::size_t unwrap_container(const UnpackAreas& areas, std::size_t length);

// file_buffer holds an image of `length` bytes whose bytes 0..2 are the
// magic and the marker. Answers the expanded image's length, 2 + the
// decoded size; ends the process on failure.
std::size_t expand_compact(const UnpackAreas& areas, std::size_t length);

}  // namespace t01
