#include "loader/work_areas.h"

#include <sys/mman.h>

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
    work_areas.code_buffer = map_area(code_buffer_size, rwx);
    work_areas.guest_memory = map_area(guest_memory_size, rwx);
    work_areas.path_buffer = reinterpret_cast<char*>(map_area(path_buffer_size, rw));
}

}  // namespace t01
