#include "packer/map_writer.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

namespace pack {

namespace {

struct MapLine {
    bool code;
    std::uint32_t offset;
    bool symbol;  // sections sort before the symbols at their first byte
    // Points into the caller's program, which must outlive the lines.
    const PlacedName* name;
};

}  // namespace

std::string map_text(const LinkedProgram& program, std::uint32_t code_shift) {
    std::vector<MapLine> lines;
    for (const PlacedName& s : program.sections) lines.push_back({s.code, s.offset, false, &s});
    for (const PlacedName& s : program.symbols) lines.push_back({s.code, s.offset, true, &s});
    std::stable_sort(lines.begin(), lines.end(), [](const MapLine& a, const MapLine& b) {
        // False sorts before true, so the negation puts code first; entries with equal keys keep
        // their link order.
        return std::make_tuple(!a.code, a.offset, a.symbol) < std::make_tuple(!b.code, b.offset, b.symbol);
    });
    std::string text = "# area offset section [symbol]\n";
    for (const MapLine& l : lines) {
        char offset[16];
        // With a shift of 2, code offset 0x1c prints as 0x1e; data offsets stay unchanged.
        std::snprintf(offset, sizeof offset, "0x%x", l.offset + (l.code ? code_shift : 0));
        text += l.code ? "code " : "data ";
        text += offset;
        text += ' ';
        text += l.name->section;
        if (l.symbol) {
            text += ' ';
            text += l.name->name;
        }
        text += '\n';
    }
    return text;
}

}  // namespace pack
