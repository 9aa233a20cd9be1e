// Memory for the application: what junk_malloc hands out.
//
// The application may run code from this memory (it may unpack code into
// it and convert its jumps), and heap memory is not executable in a 32-bit
// process here, so the memory comes from anonymous mappings that are
// readable, writable and executable. Blocks are cut from a run of such
// mappings, each new one mapped when the last has no room, and are never
// returned before the process ends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace t01 {

// `size` bytes, 16-byte aligned and zeroed, distinct from every earlier
// block (also for a size of 0); null when no mapping can be had.
std::uint8_t* arena_allocate(std::size_t size);

}  // namespace t01
