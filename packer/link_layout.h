// Where every packed section goes: the code of every object in order, the
// global offset table behind it; then the data, the tables of constructors
// and destructors behind the initialised data, the zeroed sections and the
// common symbols last. And the two regions' bytes, copied from the objects.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "packer/elf_reader.h"
#include "packer/link.h"
#include "packer/link_got.h"
#include "packer/link_sections.h"
#include "packer/link_symbols.h"

namespace pack::linking {

struct Placement {
    Region where = Region::none;  // none: the section is not packed
    std::uint32_t offset = 0;     // its first byte in the region
};

struct Layout {
    std::vector<std::vector<Placement>> sections;  // by object, by section index
    std::unordered_map<std::string, std::uint32_t> commons;  // data offset by global name
    std::unordered_map<std::string, std::uint32_t> table_bounds;  // data offset by symbol (link_init_tables.h)
    std::vector<std::vector<std::uint32_t>> local_commons;    // by object, by symbol index
    std::uint32_t got = 0;  // the table's offset in the code, when there is one
    std::uint64_t code_size = 0;
    std::uint64_t data_size = 0;
};

// Code of every object in order, then the initialised data of every object,
// then their zeroed sections, then the common symbols: the zeros come last,
// where the image can leave out what the loader clears.
Layout place_sections(const std::vector<ObjectFile>& objects, const SymbolTable& globals, const GotPlan& got);

// The regions' bytes: each packed section's at its place, NOPs between
// code sections, zeros between data sections and for the zeroed ones.
void copy_contents(const std::vector<ObjectFile>& objects, const Layout& l, LinkedProgram& out);

}  // namespace pack::linking
