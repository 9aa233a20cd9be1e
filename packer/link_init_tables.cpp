/*
 * Recognises constructor and destructor sections by name and sorts each table's sections. The
 * layout collects them with table_of's priority, whose negative value for plain sections is what
 * order_table tests.
 */
#include "packer/link_init_tables.h"

#include <algorithm>

#include "packer/link_sections.h"

namespace pack::linking {

std::size_t table_of(const std::string& name, long& priority) {
    for (std::size_t k = 0; k < no_table; ++k) {
        const std::string base = table_kinds[k].name;
        if (name == base) {
            priority = -1;
            return k;
        }
        // The size test demands a character after the dot, since an empty rest would pass the
        // digit search.
        if (name.size() > base.size() + 1 && starts_with(name, (base + ".").c_str()) &&
            name.find_first_not_of("0123456789", base.size() + 1) == std::string::npos) {
            // Nine digits fit a 32-bit long, so stol cannot overflow.
            priority = std::stol(name.substr(base.size() + 1, 9));
            return k;
        }
    }
    return no_table;
}

bool is_table_bound(const std::string& name) {
    for (const TableKind& k : table_kinds)
        if (name == k.start || name == k.end) return true;
    return false;
}

void order_table(std::vector<TableSection>& sections, const TableKind& kind) {
    const bool plain_first = kind.plain_first;
    std::stable_sort(sections.begin(), sections.end(), [&](const TableSection& a, const TableSection& b) {
        // Exactly one of the two is plain here.
        if ((a.priority < 0) != (b.priority < 0)) return (a.priority < 0) == plain_first;
        return a.priority < b.priority;
    });
}

}  // namespace pack::linking
