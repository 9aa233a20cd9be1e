// Memory that the kernel may back with large pages: the runtime's code
// area, the text tools' buffers, the match finder's tables and t01pack's
// unpacked output.
//
// Every small page (4 KiB) the kernel hands out costs a few microseconds
// (found, zeroed, charged to the process), and every step of a walk across
// megabytes of them also misses the TLB. A kernel with transparent huge
// pages backs an anonymous mapping with large pages (2 MiB on x86) when
// asked, but only the whole large pages inside it: a 32-bit process gets
// no mapping aligned to one unasked, so `map_large_aligned` maps with room
// to move and gives the room back. A large page costs about as much as 40
// small ones, so a block that small inputs fill only in part asks for it
// only when its input is large (`hint_large_pages_for_input`).
//
// Asking for the pages of a buffer in one call (`populate_pages`) spares a
// fault per small page where large pages do not apply.
//
// Every request is a hint: without it, or on a kernel without such pages,
// small pages back the memory, and only the time differs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace t01 {

// The large page of x86.
inline constexpr std::size_t large_page_size = 0x200000;

// The input from which a block that holds the input and what is made of it
// (a small page of each per 4 KiB of input) fills more small pages than a
// large page costs.
inline constexpr std::size_t large_page_input_min = 0x20000;

// `size` bytes of zeros at a multiple of large_page_size, readable and
// writable (and executable with `executable`); nullptr when there is no
// memory for them. Given back with unmap_large_aligned.
void* map_large_aligned(std::size_t size, bool executable = false);

void unmap_large_aligned(void* p, std::size_t size);

// Asks for large pages for [p, p + size).
void hint_large_pages(void* p, std::size_t size);

// The same when `input_size` is at least large_page_input_min.
void hint_large_pages_for_input(void* p, std::size_t size, std::uint64_t input_size);

// Asks for every page of [p, p + size) at once when `size` is at most
// `limit`; beyond it each page comes when it is first written.
void populate_pages(void* p, std::size_t size, std::size_t limit);

}  // namespace t01
