// Printing what a TOMBOL01 image holds: its form, header flags, directives,
// blocks (code as the loader will place it, after its jump conversion and
// before the bases are added) and relocations.
//
// The dump walks the header the way the loader does, through the shared
// nibble reader bounded by the image's end, so what it prints is what the
// runtime would load. Where the loader would stop with a fault, the dump
// says so and ends with status 1; a header that runs past the image's end
// is reported the same way. Of a container, or an image in the compact
// form, it says what it is and how to see inside (--unpack, then --dump of
// what that writes).
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace pack {

void dump_image(std::span<const std::uint8_t> image, const std::string& name, std::FILE* out);

}  // namespace pack
