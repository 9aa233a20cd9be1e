// The map of an image: where every section and symbol of what was linked
// lies when the image runs, for the runtime's fault reports and call trace
// and for a debugger.
//
// One line per section and per symbol, sorted by area and offset, code
// first; a section comes before the symbols at its first byte:
//
//   code 0x0 .text
//   code 0x0 .text _start
//   code 0x1c .text.startup main
//   data 0x0 .data
//   data 0x8 .data message
//
// The offset counts from the start of the code area or of the data region
// (lower-case hex). Lines starting with '#' are comments.
#pragma once

#include <cstdint>
#include <string>

#include "packer/link.h"

namespace pack {

// The map's text. `code_shift` is where the linked code starts in the
// code area (2 behind the simple form's call prefix, else 0).
std::string map_text(const LinkedProgram& program, std::uint32_t code_shift);

}  // namespace pack
