// The global offset table of position-independent code (link.h says where
// it lies and why): planned before the layout, its fields settled and its
// entries filled once every section has its place.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "packer/elf_reader.h"
#include "packer/link.h"
#include "packer/link_symbols.h"

namespace pack::linking {

struct Program;  // link_resolve.h

bool is_got(std::uint32_t type);

// The global offset table that GOT-relative relocations ask for, planned
// before the layout: whether there is one, the symbols whose addresses its
// entries hold (one entry per definition, in the order of first use), and
// the read-only sections that @GOTOFF reaches, which go into the code
// beside it.
struct GotPlan {
    bool needed = false;
    std::vector<SymbolRef> entries;
    std::map<SymbolRef, std::uint32_t> slots;      // entry index by symbol
    std::vector<std::vector<bool>> beside;         // by object, by section index
};

// Every GOT-relative relocation asks for the table; R_386_GOT32 and
// R_386_GOT32X for an entry of their symbol's definition, and
// R_386_GOTOFF for its target's section beside the table when that is
// read-only data (writable data stays where the data is, and the
// reference is refused).
GotPlan plan_got(const std::vector<ObjectFile>& objects, const SymbolTable& globals);

// A field relative to the global offset table. The table is in the code,
// so a distance from it is a constant where the other end is in the code
// too: the field itself (R_386_GOTPC, measured from the field), the target
// (R_386_GOTOFF), or the table's own entry (R_386_GOT32, R_386_GOT32X);
// anything else would be a distance to data, which is placed apart.
void settle_got_relative(const Program& prog, std::uint32_t oi, const ObjectSection& section, const ObjectReloc& r,
                         std::uint32_t field, bool in_code, std::int64_t addend, const std::string& at,
                         LinkedProgram& out);

// The table's entries: each its symbol's address, relocated like any
// absolute word of the code. Every symbol was resolved at its references
// before, which refuse what an entry cannot hold.
void fill_got(const Program& p, LinkedProgram& out);

}  // namespace pack::linking
