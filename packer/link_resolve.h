// Where a symbol lies once every section has its place: a global name at
// its definition, the global offset table and the tables' bounds where the
// packer put them, an undefined weak reference at 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packer/elf_reader.h"
#include "packer/link_got.h"
#include "packer/link_layout.h"
#include "packer/link_sections.h"
#include "packer/link_symbols.h"

namespace pack::linking {

// A resolved symbol: an offset in a region, or an absolute value.
struct Target {
    Region where;
    std::uint32_t value;
};

// The link so far, read by the passes after the layout.
struct Program {
    const std::vector<ObjectFile>& objects;
    const SymbolTable& globals;
    const GotPlan& got;
    const Layout& layout;
};

// Symbol `index` of object `oi`, referred to at `at` (for a message): a
// reference to what is not packed or not defined is refused.
Target resolve(const Program& p, std::uint32_t oi, std::uint32_t index, const std::string& at);

}  // namespace pack::linking
