#include "runtime/loader/work_areas.h"

#include <sys/mman.h>
#include <unistd.h>

#include "process/large_pages.h"
#include "runtime/end/process_end.h"

namespace t01 {

WorkAreas work_areas{};

namespace {

static_assert(file_buffer_size + code_buffer_size == large_page_size);

std::uint8_t* map_area(std::size_t size, int protection) {
    void* p = mmap(nullptr, size, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) fatal_verbatim("Out of memory (need:%d)\n", static_cast<int>(size));
    return static_cast<std::uint8_t*>(p);
}

std::uint8_t* large_page_region = nullptr;

}  // namespace

void allocate_work_areas() {
    constexpr int rw = PROT_READ | PROT_WRITE;
    constexpr int rwx = PROT_READ | PROT_WRITE | PROT_EXEC;
    const std::size_t guard = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    work_areas.guard_size = static_cast<std::uint32_t>(guard);
    // The guards are taken out of the areas' mappings (one mprotect each):
    // behind the code, and below guest memory.
    // A failure names what the kernel was asked for: the region and the
    // room to align it.
    large_page_region = static_cast<std::uint8_t*>(map_large_aligned(large_page_size + guard, true));
    if (!large_page_region)
        fatal_verbatim("Out of memory (need:%d)\n", static_cast<int>(2 * large_page_size + guard));
    std::uint8_t* guest = map_area(guard + guest_memory_size, rwx);
    if (mprotect(large_page_region + large_page_size, guard, PROT_NONE) != 0 || mprotect(guest, guard, PROT_NONE) != 0)
        fatal_verbatim("Out of memory (need:%d)\n", static_cast<int>(guard));
    work_areas.file_buffer = large_page_region;
    work_areas.code_buffer = large_page_region + file_buffer_size;
    work_areas.guest_memory = guest + guard;
    work_areas.path_buffer = reinterpret_cast<char*>(map_area(path_buffer_size, rw));
}

std::size_t area_room(std::uintptr_t address) {
    const auto code_area = reinterpret_cast<std::uintptr_t>(work_areas.file_buffer);
    const auto guest = reinterpret_cast<std::uintptr_t>(work_areas.guest_memory);
    if (code_area != 0 && address - code_area < large_page_size) return code_area + large_page_size - address;
    if (guest != 0 && address - guest < guest_memory_size) return guest + guest_memory_size - address;
    return unknown_room;
}

void expect_app_file(std::size_t file_size) {
    hint_large_pages_for_input(large_page_region, large_page_size, file_size);
}

}  // namespace t01
