// The section loader: reads a TOMBOL01 image header from its nibble stream,
// places code in code_buffer and data in guest_memory, patches relocations,
// converts relative jumps, and answers the entry offset within code_buffer.
#pragma once

#include <cstdint>

#include "format/nibble_stream.h"
#include "runtime/launch/records.h"

namespace t01 {

struct LoadTarget {
    std::uint8_t* code_buffer;
    std::uint32_t code_size;
    std::uint8_t* guest_memory;
    std::uint32_t guest_size;
};

// `stream` starts at image offset 2 with `image_end`, the first byte behind
// the image, as its limit: no header item may run past it. Sets
// `newline_at_exit` (the services' flag) and, in the simple form, the
// record's EAX and ECX words. Every fault ends the process with one line.
std::uint32_t load_sections(NibbleStream& stream, const std::uint8_t* image_end,
                            const LoadTarget& target, LaunchRecord& record,
                            bool& newline_at_exit);

}  // namespace t01
