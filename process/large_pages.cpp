#include "process/large_pages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace t01 {

void* map_large_aligned(std::size_t size, bool executable) {
    // Whole small pages (at least one), so that the room behind the block
    // is given back whole.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (size > SIZE_MAX - large_page_size - page) return nullptr;
    size = (size == 0 ? 1 : (size + page - 1) / page) * page;
    const int protection = PROT_READ | PROT_WRITE | (executable ? PROT_EXEC : 0);
    void* const room = mmap(nullptr, size + large_page_size, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) return nullptr;
    auto* const start = static_cast<std::uint8_t*>(room);
    const std::size_t head = (large_page_size - reinterpret_cast<std::uintptr_t>(room) % large_page_size) %
                             large_page_size;
    if (head > 0) munmap(start, head);
    munmap(start + head + size, large_page_size - head);
    return start + head;
}

void unmap_large_aligned(void* p, std::size_t size) {
    if (p) munmap(p, size == 0 ? 1 : size);
}

void hint_large_pages(void* p, std::size_t size) { madvise(p, size, MADV_HUGEPAGE); }

void hint_large_pages_for_input(void* p, std::size_t size, std::uint64_t input_size) {
    if (input_size >= large_page_input_min) hint_large_pages(p, size);
}

void populate_pages(void* p, std::size_t size, std::size_t limit) {
    if (size <= limit) madvise(p, size, MADV_POPULATE_WRITE);
}

}  // namespace t01
