// Memory for large pages: where a mapping lies, what it holds and what it
// leaves mapped around it, read back from the kernel's own view of the
// process (/proc/self/maps, mincore).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "process/large_pages.h"

namespace {

const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

// Whether the page at `p` is mapped: mincore answers ENOMEM where nothing is.
bool mapped(const void* p) {
    unsigned char in_core = 0;
    void* const at = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(p) / page * page);
    return mincore(at, page, &in_core) == 0 || errno != ENOMEM;
}

// The permissions of the mapping that holds `p` ("rw-p"), or "".
std::string permissions_at(const void* p) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, perms;
        fields >> range >> perms;
        const std::size_t dash = range.find('-');
        const auto start = std::stoull(range.substr(0, dash), nullptr, 16);
        const auto end = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (address >= start && address < end) return perms;
    }
    return "";
}

// Every size is mapped at a large-page boundary in whole small pages,
// zeros, and the room taken to align it is given back: nothing behind the
// last page stays mapped.
TEST(LargePages, MappedAlignedInWholePagesWithTheRoomGivenBack) {
    const std::size_t sizes[] = {0, 1, page - 1, page, page + 1, t01::large_page_size, t01::large_page_size + page,
                                 3 * t01::large_page_size + 5};
    for (const std::size_t size : sizes) {
        for (const bool executable : {false, true}) {
            SCOPED_TRACE("size " + std::to_string(size) + (executable ? " executable" : ""));
            auto* const p = static_cast<std::uint8_t*>(t01::map_large_aligned(size, executable));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % t01::large_page_size, 0u);
            const std::size_t whole = size == 0 ? page : (size + page - 1) / page * page;
            EXPECT_EQ(permissions_at(p), executable ? "rwxp" : "rw-p");
            std::vector<std::uint8_t> zeros(whole, 0);
            EXPECT_EQ(std::memcmp(p, zeros.data(), whole), 0);
            p[whole - 1] = 0xAB;  // the last byte of the last page is ours
            EXPECT_FALSE(mapped(p + whole));
            // The hints change no byte.
            t01::hint_large_pages(p, whole);
            t01::hint_large_pages_for_input(p, whole, t01::large_page_input_min);
            t01::populate_pages(p, whole, whole);
            EXPECT_EQ(p[whole - 1], 0xAB);
            EXPECT_EQ(p[0], 0);
            t01::unmap_large_aligned(p, size);
            EXPECT_FALSE(mapped(p));
        }
    }
}

TEST(LargePages, NoMappingForASizeBeyondTheAddressSpace) {
    EXPECT_EQ(t01::map_large_aligned(SIZE_MAX), nullptr);
    EXPECT_EQ(t01::map_large_aligned(SIZE_MAX - t01::large_page_size), nullptr);
}

}  // namespace
