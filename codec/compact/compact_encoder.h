// The encoder of the compact image form (compact_form.h).
#pragma once

#include "codec/range_lz/rcm_encoder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace t01 {

// The compact image form of a TOMBOL01 image (two magic bytes, then the
// body): magic, 0x70, the form byte, a size code for the body's length - 4,
// and the body as a method-0x89 stream. `type_nibble` 1, 2 or 3 leaves out
// the type byte 0x15, 0x19 or 0x21 (which the expansion puts back; the
// options' model must then be that one); 0 keeps the stream's own. The
// body must be 4 to 0x0FFFFFFF + 4 bytes long.
std::string compact_refusal(std::size_t image_size, unsigned type_nibble, const RangeLzOptions& options);
std::vector<std::uint8_t> encode_compact_image(const std::uint8_t* image, std::size_t size, unsigned type_nibble,
                                               int level, const RangeLzOptions& options);

}  // namespace t01
