// Addresses as the application knows them.
//
// The application sees its code and data at addresses fixed only when it
// runs; a report names them by the work area they lie in instead:
//   code+0x1a4   an offset into the code area (code_buffer);
//   data+0x20    an offset into the data region (guest_memory + 0x100000;
//                the free memory from + 0x200000 is data+0x100000 on);
//   stack+0xffe0 an offset from the start of guest_memory, whose first
//                megabyte is the stack (its top is stack+0xfff90);
// the runtime's exit stub as exit_stub+0x7; anything else as the absolute
// address. With a symbol map (symbol_map.h)
// a code or data offset is followed by the symbol: code+0x1a4 (main+0x4).
#pragma once

#include <cstdint>

#include "runtime/debug/report_line.h"

namespace t01 {

struct DebugAreas {
    std::uint32_t code = 0;  // code_buffer
    std::uint32_t code_size = 0;
    std::uint32_t guest = 0;  // guest_memory
    std::uint32_t guest_size = 0;
    std::uint32_t data = 0;       // the data region's offset in guest_memory
    std::uint32_t page_size = 0;  // of the guard pages around them
    std::uint32_t exit_stub = 0;  // the runtime's exit stub
};

// Set by start-up when the areas are mapped.
extern DebugAreas debug_areas;

// True when `address` lies in the code area or guest_memory.
bool is_place(std::uint32_t address);

// The address as a place, with the symbol when the map has one.
void put_place(ReportLine& line, std::uint32_t address);

}  // namespace t01
