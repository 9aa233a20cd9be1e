#include "packer/link_layout.h"

#include <algorithm>

#include "format/image.h"
#include "packer/link_init_tables.h"
#include "packer/pack_exit.h"

namespace pack::linking {

namespace {

// What the runtime's work areas hold: the code block and the RET behind it
// in the code area, the data block and the zero bytes behind it between
// guest_data and the end of the application's memory.
constexpr std::uint64_t code_limit = t01::code_buffer_size - 1;
constexpr std::uint64_t data_limit = t01::guest_memory_size - t01::guest_data - t01::data_block_padding;

std::uint64_t align_up(std::uint64_t v, std::uint64_t align) {
    return (v + align - 1) / align * align;
}

void check_size(const ObjectFile& o, std::uint64_t size, std::uint64_t limit, const char* what) {
    if (size > limit)
        fail("%s: %s of %llu bytes does not fit the runtime (at most %llu)", o.path.c_str(), what,
             static_cast<unsigned long long>(size), static_cast<unsigned long long>(limit));
}

}  // namespace

Layout place_sections(const std::vector<ObjectFile>& objects, const SymbolTable& globals, const GotPlan& got) {
    Layout l;
    std::vector<std::vector<Region>> kind(objects.size());
    l.sections.resize(objects.size());
    for (std::size_t oi = 0; oi < objects.size(); ++oi) {
        const ObjectFile& o = objects[oi];
        l.sections[oi].resize(o.sections.size());
        kind[oi].resize(o.sections.size());
        for (std::uint32_t i = 0; i < o.sections.size(); ++i) kind[oi][i] = classify(o, i);
    }
    auto place_in_code = [&](std::size_t oi, std::uint32_t i) {
        const ObjectFile& o = objects[oi];
        l.code_size = align_up(l.code_size, o.sections[i].align);
        l.sections[oi][i] = {Region::code, static_cast<std::uint32_t>(l.code_size)};
        l.code_size += o.sections[i].size;
        check_size(o, l.code_size, code_limit, "code");
    };
    for (std::size_t oi = 0; oi < objects.size(); ++oi)
        for (std::uint32_t i = 0; i < objects[oi].sections.size(); ++i)
            if (kind[oi][i] == Region::code) place_in_code(oi, i);
    // The table behind the code, and behind it the read-only data that is
    // reached from it, so that every distance from the table is one within
    // the code, which moves as one piece.
    if (got.needed) {
        l.code_size = align_up(l.code_size, 4);
        l.got = static_cast<std::uint32_t>(l.code_size);
        l.code_size += 4 * std::uint64_t{got.entries.size()};
        check_size(objects.front(), l.code_size, code_limit, "code");
        for (std::size_t oi = 0; oi < objects.size(); ++oi)
            for (std::uint32_t i = 0; i < objects[oi].sections.size(); ++i)
                if (got.beside[oi][i]) place_in_code(oi, i);
    }
    auto place_data = [&](std::size_t oi, std::uint32_t i) {
        const ObjectFile& o = objects[oi];
        l.data_size = align_up(l.data_size, o.sections[i].align);
        l.sections[oi][i] = {Region::data, static_cast<std::uint32_t>(l.data_size)};
        l.data_size += o.sections[i].size;
        check_size(o, l.data_size, data_limit, "data");
    };
    std::vector<TableSection> tables[no_table];
    for (bool zeros : {false, true}) {
        for (std::size_t oi = 0; oi < objects.size(); ++oi) {
            const ObjectFile& o = objects[oi];
            for (std::uint32_t i = 0; i < o.sections.size(); ++i) {
                if (kind[oi][i] != Region::data || (o.sections[i].type == SHT_NOBITS) != zeros) continue;
                if (got.beside[oi][i]) continue;
                long priority = 0;
                const std::size_t table = zeros ? no_table : table_of(o.sections[i].name, priority);
                if (table != no_table) tables[table].push_back({priority, oi, i});
                else place_data(oi, i);
            }
        }
        if (zeros) continue;
        // The tables behind the initialised data.
        for (std::size_t k = 0; k < no_table; ++k) {
            order_table(tables[k], table_kinds[k]);
            if (!tables[k].empty()) l.data_size = align_up(l.data_size, 4);  // whole entries
            l.table_bounds[table_kinds[k].start] = static_cast<std::uint32_t>(l.data_size);
            for (const TableSection& t : tables[k]) place_data(t.object, t.section);
            l.table_bounds[table_kinds[k].end] = static_cast<std::uint32_t>(l.data_size);
        }
    }
    // In the order the objects define them, so that a run places them
    // alike; a global name once, with the size all its commons ask for.
    l.local_commons.resize(objects.size());
    for (std::uint32_t oi = 0; oi < objects.size(); ++oi) {
        const ObjectFile& o = objects[oi];
        l.local_commons[oi].resize(o.symbols.size(), 0);
        for (std::uint32_t i = 1; i < o.symbols.size(); ++i) {
            const ObjectSymbol& s = o.symbols[i];
            if (s.shndx != SHN_COMMON) continue;
            std::uint32_t size = s.size, align = s.value == 0 ? 1 : s.value;
            if (is_global(s)) {
                const Definition& d = globals.at(s.name);  // define_globals took every global common
                if (d.object != oi || d.symbol != i) continue;
                size = d.common_size;
                align = d.common_align;
            } else if ((align & (align - 1)) != 0) {
                fail("%s: common symbol '%s' has alignment %u, not a power of two", o.path.c_str(),
                     s.name.c_str(), s.value);
            }
            l.data_size = align_up(l.data_size, align);
            if (is_global(s)) l.commons[s.name] = static_cast<std::uint32_t>(l.data_size);
            else l.local_commons[oi][i] = static_cast<std::uint32_t>(l.data_size);
            l.data_size += size;
            check_size(o, l.data_size, data_limit, "data");
        }
    }
    return l;
}

void copy_contents(const std::vector<ObjectFile>& objects, const Layout& l, LinkedProgram& out) {
    // Both sizes were checked against their limits (check_size), far below
    // what a size_t holds.
    out.code.assign(static_cast<std::size_t>(l.code_size), 0x90);  // gaps in code: NOP
    out.data.assign(static_cast<std::size_t>(l.data_size), 0);
    for (std::size_t oi = 0; oi < objects.size(); ++oi) {
        const ObjectFile& o = objects[oi];
        for (std::uint32_t i = 0; i < o.sections.size(); ++i) {
            const Placement& p = l.sections[oi][i];
            if (p.where == Region::none) continue;
            std::span<const std::uint8_t> b = section_bytes(o, i);
            std::uint8_t* dest = (p.where == Region::code ? out.code.data() : out.data.data()) + p.offset;
            if (o.sections[i].type == SHT_NOBITS) std::fill_n(dest, o.sections[i].size, 0);
            else std::copy(b.begin(), b.end(), dest);
        }
    }
}

}  // namespace pack::linking
