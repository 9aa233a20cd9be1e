// The tables of constructors and destructors that a C start-up runs. The
// sections of each kind are gathered into one run in the data, its bounds
// defined as symbols (empty runs too): the sections with a priority (a
// name ending in .NUMBER) sorted by it, and the plain ones in link order,
// after them for the arrays, which run from their first entry, before
// them for .ctors and .dtors, whose numbers count the other way (65535
// less the priority) and of which .ctors runs from its last entry. So the
// lower priorities construct first and are destroyed last, and the plain
// ones come after all of them, as a hosted C implementation has it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace pack::linking {

struct TableKind {
    const char* name;   // of the sections without a priority
    bool plain_first;   // the plain sections before those with a priority
    const char* start;  // the symbols of the run's bounds
    const char* end;
};
constexpr TableKind table_kinds[] = {
    {".preinit_array", false, "__preinit_array_start", "__preinit_array_end"},
    {".init_array", false, "__init_array_start", "__init_array_end"},
    {".fini_array", false, "__fini_array_start", "__fini_array_end"},
    {".ctors", true, "__ctors_start", "__ctors_end"},
    {".dtors", true, "__dtors_start", "__dtors_end"},
};
constexpr std::size_t no_table = std::size(table_kinds);

// The kind of table a section belongs to, or no_table; its priority, or
// -1 for a plain one.
std::size_t table_of(const std::string& name, long& priority);

// Whether `name` is a bound of one of the tables, which the packer defines.
bool is_table_bound(const std::string& name);

// A section of one table: its priority (table_of), object and index.
struct TableSection {
    long priority;
    std::size_t object;
    std::uint32_t section;
};

// Puts the sections of a table of `kind` in the order they run in, the
// link order kept among equals.
void order_table(std::vector<TableSection>& sections, const TableKind& kind);

}  // namespace pack::linking
