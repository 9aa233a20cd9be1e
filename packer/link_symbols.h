// The names of a link: which archive members join it, which copy of a
// COMDAT group counts, which definition each global name has, and the
// names that nothing defines (refused, all in one run).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "packer/archive_reader.h"
#include "packer/elf_reader.h"

namespace pack::linking {

// Where a global name is defined: the object and its symbol, and for a
// common symbol the size and alignment that all commons of the name ask for.
struct Definition {
    std::uint32_t object;
    std::uint32_t symbol;
    std::uint32_t common_size = 0;
    std::uint32_t common_align = 1;
};

using SymbolTable = std::unordered_map<std::string, Definition>;

// The name by which code reaches the global offset table.
constexpr const char* got_symbol = "_GLOBAL_OFFSET_TABLE_";

// A symbol by its object and its index there.
using SymbolRef = std::pair<std::uint32_t, std::uint32_t>;

// A global or weak name (no section symbol).
bool is_global(const ObjectSymbol& s);

// Archive members that define a name some object needs, until none is
// missing that a member defines: members may need each other in any
// order, as in one group of archives.
void take_members(std::vector<ObjectFile>& objects, const std::vector<Archive>& archives);

// Of the COMDAT groups of one signature the first one taken counts; the
// sections of every later copy are dropped, as if they were not allocated,
// and its global symbols become references to the copy that counts.
void drop_duplicate_groups(std::vector<ObjectFile>& objects);

// One definition per global name: a strong one (two are refused) wins over
// commons and weak ones, a common over a weak one, and of several commons
// the largest size and alignment are kept; otherwise the first one counts.
SymbolTable define_globals(const std::vector<ObjectFile>& objects);

// Every symbol that a packed section refers to and nothing defines, all in
// one run: one line per symbol and object that refers to it, at its first
// reference there, sorted by name (then in the objects' order).
void refuse_undefined(const std::vector<ObjectFile>& objects, const SymbolTable& globals);

// The symbol whose definition a reference to symbol `index` of object `oi`
// means: a global name's definition wherever it is, any other symbol itself.
SymbolRef definition_of(const std::vector<ObjectFile>& objects, const SymbolTable& globals, std::uint32_t oi,
                        std::uint32_t index);

// A reference to the table itself, which no object defines: the table is
// the packer's.
bool names_the_got(const ObjectSymbol& s, const SymbolTable& globals);

}  // namespace pack::linking
