#include "runtime/services/guest_arena.h"

#include <sys/mman.h>

namespace t01 {

namespace {

constexpr std::size_t block_alignment = 16;
constexpr std::size_t page_size = 4096;
// Mappings are made this large unless one block needs more; a block above a
// quarter of it gets a mapping of its own, so the room left in the current
// one is not thrown away for it.
constexpr std::size_t chunk_size = 1u << 20;

struct Arena {
    std::uint8_t* next;  // free room of the current mapping
    std::size_t left;    // bytes of it
};
Arena arena{nullptr, 0};

std::uint8_t* map_rwx(std::size_t size) {
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapped == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(mapped);
}

}  // namespace

std::uint8_t* arena_allocate(std::size_t size) {
    // A block of 0 bytes still takes one alignment unit, so it is distinct.
    if (size > SIZE_MAX / 2) return nullptr;
    const std::size_t rounded = size == 0 ? block_alignment : (size + block_alignment - 1) & ~(block_alignment - 1);

    if (rounded > chunk_size / 4) {
        const std::size_t pages = (rounded + page_size - 1) & ~(page_size - 1);
        return map_rwx(pages);
    }
    if (rounded > arena.left) {
        std::uint8_t* chunk = map_rwx(chunk_size);
        if (chunk == nullptr) return nullptr;
        arena = {chunk, chunk_size};
    }
    std::uint8_t* block = arena.next;
    arena.next += rounded;
    arena.left -= rounded;
    return block;
}

}  // namespace t01
