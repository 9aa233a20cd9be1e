/*
 * Places a buffer so that an overrun is caught at once, and releases it by the way it was
 * obtained: map is null for an allocation and set for a mapping. The copying constructor delegates
 * to the sizing one and then fills the bytes.
 */
#include "tests/support/exact_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define T01_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define T01_TEST_ASAN 1
#endif
#endif

namespace t01test {

ExactBytes::ExactBytes(std::size_t n) : data(nullptr), size(n), map(nullptr), mapped(0) {
#ifdef T01_TEST_ASAN
    data = new std::uint8_t[n]();
#else
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounded up: with 4096-byte pages, 5000 bytes take 2 pages plus the guard, and data starts
    // 3192 bytes into the mapping. For n = 0 only the guard is mapped and data points at it.
    const std::size_t pages = (n + page - 1) / page;
    mapped = (pages + 1) * page;
    map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    std::uint8_t* const guard = map == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(map) + pages * page;
    if (!guard || mprotect(guard, page, PROT_NONE) != 0) {
        std::fprintf(stderr, "ExactBytes: cannot map %zu bytes and a guard page\n", n);
        std::abort();
    }
    data = guard - n;
#endif
}

ExactBytes::ExactBytes(std::span<const std::uint8_t> from) : ExactBytes(from.size()) {
    if (!from.empty()) std::memcpy(data, from.data(), from.size());
}

ExactBytes::~ExactBytes() {
    if (map)
        munmap(map, mapped);
    else
        delete[] data;
}

}  // namespace t01test
