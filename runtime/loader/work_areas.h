// The runtime's four fixed work areas, allocated once at start-up and held
// until the process ends.
//
// They are anonymous mappings: pages come zeroed on first touch, so a start
// costs nothing for the megabytes an application never uses, and the code
// and guest memory get the execute right that heap memory lacks in a 32-bit
// process. The application may patch its own code (it gets code_buffer's
// start in EBX) and may place code in its data and memory, so both are
// readable, writable and executable.
//
// A page without any access lies below guest_memory and one behind the code
// area, inside the same mappings: a guest stack that runs down out of
// guest_memory, or code that runs off the end of the code area, faults at
// once instead of reaching whatever happens to be mapped there.
//
// Every small page the kernel hands out costs a few microseconds (it is
// found, zeroed and charged to the process), so the 512 pages that a 1 MiB
// app fills, once read and once copied to code_buffer, came to about 2 ms,
// more than the rest of a start. file_buffer and code_buffer therefore lie
// together in one region of one large page (2 MiB, at a 2 MiB boundary),
// which a kernel with transparent huge pages backs with one page on first
// touch when asked; the region is then executable as a whole, file_buffer
// included, which grants nothing the code area does not. A large page costs
// as much as a few dozen small ones, so it is asked for only before a large
// app file is read. Without it (no such pages, none free) the region is
// backed by small pages, as the other areas are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/image.h"

namespace t01 {

// file_buffer_size, code_buffer_size, file_read_limit, guest_memory_size
// and guest_data are the image's limits (format/image.h).
inline constexpr std::size_t path_buffer_size = 0x10000;

// The map of guest_memory, beside guest_data (the data blocks).
inline constexpr std::uint32_t guest_entry_word = 0xfff8c;  // entry address, taken by the launch
inline constexpr std::uint32_t guest_stack_top = 0xfff90;   // holds exit_stub's address
inline constexpr std::uint32_t guest_free = 0x200000;       // free memory, EDX at the entry

struct WorkAreas {
    std::uint8_t* file_buffer;
    std::uint8_t* code_buffer;
    std::uint8_t* guest_memory;
    char* path_buffer;
    std::uint32_t guard_size;  // of each guard page
};

extern WorkAreas work_areas;

// Maps the four areas in order; ends the process with a message when one
// cannot be had.
void allocate_work_areas();

// The bytes from `address` to the end of the work area that holds it:
// file_buffer and code_buffer are one area (one mapping, a guard page
// behind it), guest_memory the other. `unknown_room` for an address in
// neither (memory the application allocated, or none at all).
inline constexpr std::size_t unknown_room = SIZE_MAX;
std::size_t area_room(std::uintptr_t address);

// Before an app file of `file_size` bytes is read: asks for the large page
// when the file fills enough of the region to be worth it. Only a hint; its
// failure changes nothing but the time.
void expect_app_file(std::size_t file_size);

}  // namespace t01
