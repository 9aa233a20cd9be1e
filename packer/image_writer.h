// Writing TOMBOL01 images.
//
// An image is the magic 'T' 0x01 and a nibble-coded body. The body begins
// with a directive count. Count 0 is the simple form: header flags, up to
// two register start values, and from the next whole byte on the code
// itself, which the loader copies to the start of its code area, behind the
// two bytes 0xFF 0x16 (call *(%esi)) when flag bit 0 asks for them. Any
// other count is the directive form, which this writer lays out as
//
//   [3: flags]                      when newline_at_exit or conversion is off
//   13: [4: entry] 20: code  [25: code words, base 0] [25: base 1]
//   13:            20: data  [25: data words, base 0] [25: base 1]
//
// Section blocks take their section from their order (the first is code,
// the second data). Relocation lists come behind the content they patch:
// the loader converts a code block's jumps when the block is written and
// adds the bases afterwards, so the stored code is the inverse conversion of
// the code as it runs less the bases, which undoes exactly. A relocation
// list is its count of offsets plus one, the base kind, and the offsets as
// distances from the end of the previously patched word (in bytes in the
// code, in 32-bit words in the data). The loader clears 32 bytes behind
// every data block, so the zeros at the end of the data (.bss, common
// symbols) are stored as that padding: behind the data block come as many
// content blocks of no bytes as there are further whole runs of 32 zeros,
// three nibbles each, and only fewer than 32 zero bytes are stored as
// bytes. They come before the data's relocation lists, which the loader
// applies after the zeros are in place.
#pragma once

#include <cstdint>
#include <vector>

#include "format/image.h"
#include "format/nibble_writer.h"
#include "packer/link.h"

namespace pack {

struct ImageOptions {
    bool simple = false;          // the simple form
    bool prefix = false;          // simple form: begin the code with call *(%esi)
    bool convert = true;          // convert jumps at load (stored in absolute form)
    bool newline_at_exit = true;  // the runtime ends an unfinished line at exit
    int start_registers = 0;      // simple form: 0, 1 (EAX) or 2 (EAX, ECX)
    std::uint32_t eax = 0;
    std::uint32_t ecx = 0;
    t01::NumberForm form = t01::NumberForm::shortest;  // header numbers, where they fit
};

// The largest image the runtime reads of an app file (and unpacks from a
// container or the compact form).
inline constexpr std::size_t image_limit = t01::file_read_limit;

// How the zeros at the end of the data are stored.
struct ZeroTail {
    std::size_t zeros;         // at the end of the data
    std::size_t stored_bytes;  // of them stored as bytes in the data block
    std::size_t empty_blocks;  // content blocks of no bytes behind it
};

ZeroTail zero_tail(const std::vector<std::uint8_t>& data);

// What the zeros of the tail cost in the image, in bytes (rounded up).
std::size_t zero_tail_cost(const ZeroTail& tail);

// An image of `program` in the directive form.
std::vector<std::uint8_t> directive_image(const LinkedProgram& program, const ImageOptions& options);

// An image of `code`, as it runs at the start of the code area (behind the
// prefix when there is one), in the simple form.
std::vector<std::uint8_t> simple_image(const std::vector<std::uint8_t>& code, const ImageOptions& options);

}  // namespace pack
