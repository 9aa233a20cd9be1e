// Fuzz target: the symbol map as t01run reads it for its fault reports and
// call trace (a file beside the image, so anything may be in it).
//
// Input: the map's text. Each code and data offset named at the start of a
// line, and a few others, is looked up: a hit must name bytes inside the
// text and start at or before the offset looked up.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/debug/symbol_map.h"

namespace {

void look_up(const char* text, std::size_t size, bool code, std::uint32_t offset) {
    t01::SymbolHit hit{};
    if (!t01::symbol_search(text, size, code, offset, hit)) return;
    if (hit.name < text || hit.name + hit.length > text + size || hit.offset > offset) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of its own, so that a read past the end is caught.
    std::vector<char> text(data, data + size);
    const char* t = text.data();
    for (std::uint32_t offset : {0u, 1u, 0x10u, 0xfffffu, 0xffffffffu}) {
        look_up(t, size, true, offset);
        look_up(t, size, false, offset);
    }
    for (std::size_t i = 0; i + 7 < size; ++i) {
        if (i != 0 && t[i - 1] != '\n') continue;
        char* end = nullptr;
        const char* number = t + i + 5;
        if (std::memcmp(t + i, "code ", 5) != 0 && std::memcmp(t + i, "data ", 5) != 0) continue;
        // The number may run to the text's end: read it from a terminated copy.
        std::vector<char> copy(number, t + size);
        copy.push_back('\0');
        const unsigned long offset = std::strtoul(copy.data(), &end, 16);
        look_up(t, size, t[i] == 'c', static_cast<std::uint32_t>(offset));
        look_up(t, size, t[i] == 'c', static_cast<std::uint32_t>(offset) + 3);
    }
    return 0;
}
