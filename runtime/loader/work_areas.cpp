#include "loader/work_areas.h"

#include <sys/mman.h>
#include <unistd.h>

#include "end/process_end.h"

namespace t01 {

WorkAreas work_areas{};

namespace {

std::uint8_t* map_area(std::size_t size, int protection) {
    void* p = mmap(nullptr, size, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) fatal_verbatim("Out of memory (need:%d)\n", static_cast<int>(size));
    return static_cast<std::uint8_t*>(p);
}

}  // namespace

void allocate_work_areas() {
    constexpr int rw = PROT_READ | PROT_WRITE;
    constexpr int rwx = PROT_READ | PROT_WRITE | PROT_EXEC;
    work_areas.file_buffer = map_area(file_buffer_size, rw);
    const std::size_t guard = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    work_areas.guard_size = static_cast<std::uint32_t>(guard);
    // The guards are taken out of the areas' mappings (one mprotect each):
    // behind the code, and below guest memory.
    std::uint8_t* code = map_area(code_buffer_size + guard, rwx);
    std::uint8_t* guest = map_area(guard + guest_memory_size, rwx);
    if (mprotect(code + code_buffer_size, guard, PROT_NONE) != 0 || mprotect(guest, guard, PROT_NONE) != 0)
        fatal_verbatim("Out of memory (need:%d)\n", static_cast<int>(guard));
    work_areas.code_buffer = code;
    work_areas.guest_memory = guest + guard;
    work_areas.path_buffer = reinterpret_cast<char*>(map_area(path_buffer_size, rw));
}

}  // namespace t01
