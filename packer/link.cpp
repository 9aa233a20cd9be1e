#include "packer/link.h"

#include <algorithm>
#include <iterator>
#include <cstddef>
#include <cstdio>
#include <map>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "format/byte_order.h"
#include "format/image.h"
#include "packer/pack_exit.h"

namespace pack {

using t01::load_le16;
using t01::load_le32;
using t01::store_le16;
using t01::store_le32;

namespace {

// What the runtime's work areas hold: the code block and the RET behind it
// in the code area, the data block and the zero bytes behind it between
// guest_data and the end of the application's memory.
constexpr std::uint64_t code_limit = t01::code_buffer_size - 1;
constexpr std::uint64_t data_limit = t01::guest_memory_size - t01::guest_data - t01::data_block_padding;

const char* reloc_name(std::uint32_t type) {
    switch (type) {
        case R_386_NONE: return "R_386_NONE";
        case R_386_32: return "R_386_32";
        case R_386_PC32: return "R_386_PC32";
        case R_386_GOT32: return "R_386_GOT32";
        case R_386_PLT32: return "R_386_PLT32";
        case R_386_COPY: return "R_386_COPY";
        case R_386_GLOB_DAT: return "R_386_GLOB_DAT";
        case R_386_JMP_SLOT: return "R_386_JMP_SLOT";
        case R_386_RELATIVE: return "R_386_RELATIVE";
        case R_386_GOTOFF: return "R_386_GOTOFF";
        case R_386_GOTPC: return "R_386_GOTPC";
        case R_386_TLS_TPOFF: return "R_386_TLS_TPOFF";
        case R_386_TLS_IE: return "R_386_TLS_IE";
        case R_386_TLS_GOTIE: return "R_386_TLS_GOTIE";
        case R_386_TLS_LE: return "R_386_TLS_LE";
        case R_386_TLS_GD: return "R_386_TLS_GD";
        case R_386_TLS_LDM: return "R_386_TLS_LDM";
        case R_386_16: return "R_386_16";
        case R_386_PC16: return "R_386_PC16";
        case R_386_8: return "R_386_8";
        case R_386_PC8: return "R_386_PC8";
        case R_386_GOT32X: return "R_386_GOT32X";
        default: return nullptr;
    }
}

bool is_got(std::uint32_t type) {
    return type == R_386_GOT32 || type == R_386_GOTOFF || type == R_386_GOTPC ||
           type == R_386_GOT32X;
}

// The two blocks of thread-local types. The second block runs on to
// R_386_IRELATIVE and takes R_386_SIZE32 on the way: both are refused with
// the thread-local ones.
bool is_tls(std::uint32_t type) {
    return (type >= R_386_TLS_TPOFF && type <= R_386_TLS_LDM) ||
           (type >= R_386_TLS_GD_32 && type <= R_386_IRELATIVE);
}

enum class Region : std::uint8_t { none, code, data, absolute };

struct Placement {
    Region where = Region::none;  // none: the section is not packed
    std::uint32_t offset = 0;     // its first byte in the region
};

// A resolved symbol: an offset in a region, or an absolute value.
struct Target {
    Region where;
    std::uint32_t value;
};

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

struct Layout {
    std::vector<std::vector<Placement>> sections;  // by object, by section index
    std::unordered_map<std::string, std::uint32_t> commons;  // data offset by global name
    std::unordered_map<std::string, std::uint32_t> table_bounds;  // data offset by symbol (tables below)
    std::vector<std::vector<std::uint32_t>> local_commons;    // by object, by symbol index
    std::uint32_t got = 0;  // the table's offset in the code, when there is one
    std::uint64_t code_size = 0;
    std::uint64_t data_size = 0;
};

bool starts_with(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

bool is_global(const ObjectSymbol& s) {
    return (s.bind == STB_GLOBAL || s.bind == STB_WEAK) && !s.name.empty() && s.type != STT_SECTION;
}

bool is_strong_definition(const ObjectSymbol& s) {
    return s.bind == STB_GLOBAL && s.shndx != SHN_UNDEF && s.shndx != SHN_COMMON;
}

// One definition per global name: a strong one (two are refused) wins over
// commons and weak ones, a common over a weak one, and of several commons
// the largest size and alignment are kept; otherwise the first one counts.
SymbolTable define_globals(const std::vector<ObjectFile>& objects) {
    SymbolTable table;
    for (std::uint32_t oi = 0; oi < objects.size(); ++oi) {
        const ObjectFile& o = objects[oi];
        for (std::uint32_t i = 1; i < o.symbols.size(); ++i) {
            const ObjectSymbol& s = o.symbols[i];
            if (!is_global(s) || s.shndx == SHN_UNDEF) continue;
            Definition d{oi, i};
            if (s.shndx == SHN_COMMON) {
                d.common_size = s.size;
                d.common_align = s.value == 0 ? 1 : s.value;
                if ((d.common_align & (d.common_align - 1)) != 0)
                    fail("%s: common symbol '%s' has alignment %u, not a power of two", o.path.c_str(),
                         s.name.c_str(), s.value);
            }
            auto [at, fresh] = table.try_emplace(s.name, d);
            if (fresh) continue;
            Definition& old = at->second;
            const ObjectSymbol& os = objects[old.object].symbols[old.symbol];
            if (is_strong_definition(s) && is_strong_definition(os))
                fail("%s: '%s' is defined here and in %s", o.path.c_str(), s.name.c_str(),
                     objects[old.object].path.c_str());
            if (s.shndx == SHN_COMMON && os.shndx == SHN_COMMON) {
                old.common_size = std::max(old.common_size, d.common_size);
                old.common_align = std::max(old.common_align, d.common_align);
            } else if (is_strong_definition(s) || (s.shndx == SHN_COMMON && os.bind == STB_WEAK)) {
                old = d;
            }
        }
    }
    return table;
}

bool is_code_section(const ObjectSection& s) {
    return (s.flags & SHF_EXECINSTR) || starts_with(s.name, ".text");
}

Region classify(const ObjectFile& o, std::uint32_t index) {
    const ObjectSection& s = o.sections[index];
    if (index == 0 || (s.flags & SHF_ALLOC) == 0) return Region::none;
    if (s.name == ".eh_frame" || starts_with(s.name, ".note")) return Region::none;
    if (s.type == SHT_GROUP || s.type == SHT_SYMTAB_SHNDX) return Region::none;
    if (s.flags & SHF_TLS)
        fail("%s: %s: thread-local data is not supported", o.path.c_str(), s.name.c_str());
    if (is_code_section(s)) return Region::code;
    return Region::data;
}

// The symbol whose definition a reference to symbol `index` of object `oi`
// means: a global name's definition wherever it is, any other symbol itself.
SymbolRef definition_of(const std::vector<ObjectFile>& objects, const SymbolTable& globals, std::uint32_t oi,
                        std::uint32_t index) {
    const ObjectSymbol& s = objects[oi].symbols[index];
    if (index != 0 && is_global(s))
        if (auto d = globals.find(s.name); d != globals.end()) return {d->second.object, d->second.symbol};
    return {oi, index};
}

// A reference to the table itself, which no object defines: the table is
// the packer's.
bool names_the_got(const ObjectSymbol& s, const SymbolTable& globals) {
    return s.shndx == SHN_UNDEF && is_global(s) && s.name == got_symbol && !globals.contains(s.name);
}

// The tables of constructors and destructors that a C start-up runs. The
// sections of each kind are gathered into one run in the data, its bounds
// defined as symbols (empty runs too): the sections with a priority (a
// name ending in .NUMBER) sorted by it, and the plain ones in link order,
// after them for the arrays, which run from their first entry, before
// them for .ctors and .dtors, whose numbers count the other way (65535
// less the priority) and of which .ctors runs from its last entry. So the
// lower priorities construct first and are destroyed last, and the plain
// ones come after all of them, as a hosted C implementation has it.
struct TableKind {
    const char* name;
    bool plain_first;
    const char* start;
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
std::size_t table_of(const std::string& name, long& priority) {
    for (std::size_t k = 0; k < no_table; ++k) {
        const std::string base = table_kinds[k].name;
        if (name == base) {
            priority = -1;
            return k;
        }
        if (name.size() > base.size() + 1 && starts_with(name, (base + ".").c_str()) &&
            name.find_first_not_of("0123456789", base.size() + 1) == std::string::npos) {
            priority = std::stol(name.substr(base.size() + 1, 9));
            return k;
        }
    }
    return no_table;
}

// Whether `name` is a bound of one of the tables, which the packer defines.
bool is_table_bound(const std::string& name) {
    for (const TableKind& k : table_kinds)
        if (name == k.start || name == k.end) return true;
    return false;
}

std::uint64_t align_up(std::uint64_t v, std::uint64_t align) {
    return (v + align - 1) / align * align;
}

void check_size(const ObjectFile& o, std::uint64_t size, std::uint64_t limit, const char* what) {
    if (size > limit)
        fail("%s: %s of %llu bytes does not fit the runtime (at most %llu)", o.path.c_str(), what,
             static_cast<unsigned long long>(size), static_cast<unsigned long long>(limit));
}

// Code of every object in order, then the initialised data of every object,
// then their zeroed sections, then the common symbols: the zeros come last,
// where the image can leave out what the loader clears.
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
    struct TableSection {
        long priority;
        std::size_t object;
        std::uint32_t section;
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
            const bool plain_first = table_kinds[k].plain_first;
            std::stable_sort(tables[k].begin(), tables[k].end(), [&](const TableSection& a, const TableSection& b) {
                if ((a.priority < 0) != (b.priority < 0)) return (a.priority < 0) == plain_first;
                return a.priority < b.priority;
            });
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

// A path from the current folder made absolute; "lib.a(member.o)" keeps
// its member behind the archive's path.
std::string absolute_path(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) return path;
    return std::string(here) + "/" + path;
}

// Where a message about a field points: "file: section+0xoffset".
std::string site(const ObjectFile& o, const ObjectSection& section, std::uint32_t offset) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "+0x%x", offset);
    return o.path + ": " + section.name + buf;
}

struct Program {
    const std::vector<ObjectFile>& objects;
    const SymbolTable& globals;
    const GotPlan& got;
    const Layout& layout;
};

// The place of a symbol that is defined where it stands.
Target defined_at(const Program& p, std::uint32_t oi, std::uint32_t index, const std::string& at) {
    const ObjectFile& o = p.objects[oi];
    const ObjectSymbol& s = o.symbols[index];
    if (s.shndx == SHN_ABS) return {Region::absolute, s.value};
    if (s.shndx == SHN_COMMON)
        return {Region::data, is_global(s) ? p.layout.commons.at(s.name) : p.layout.local_commons[oi][index]};
    const Placement& place = p.layout.sections[oi][s.shndx];
    if (place.where == Region::none)
        fail("%s: refers to '%s' in %s, a section that is not packed", at.c_str(),
             symbol_label(o, s).c_str(), o.sections[s.shndx].name.c_str());
    return {place.where, place.offset + s.value};
}

Target resolve(const Program& p, std::uint32_t oi, std::uint32_t index, const std::string& at) {
    if (index == 0) return {Region::absolute, 0};
    const ObjectSymbol& s = p.objects[oi].symbols[index];
    if (is_global(s)) {
        auto d = p.globals.find(s.name);
        if (d != p.globals.end()) return defined_at(p, d->second.object, d->second.symbol, at);
        if (names_the_got(s, p.globals)) return {Region::code, p.layout.got};
        if (auto b = p.layout.table_bounds.find(s.name); b != p.layout.table_bounds.end())
            return {Region::data, b->second};
        // An undefined weak reference is the address 0, as a C program
        // that tests `&symbol` expects.
        if (s.bind == STB_WEAK) return {Region::absolute, 0};
    }
    if (s.shndx == SHN_UNDEF) fail("%s: undefined symbol '%s'", at.c_str(), s.name.c_str());
    return defined_at(p, oi, index, at);
}

unsigned field_width(std::uint32_t type) {
    switch (type) {
        case R_386_16:
        case R_386_PC16: return 2;
        case R_386_8:
        case R_386_PC8: return 1;
        default: return 4;
    }
}

std::int64_t load_field(const std::uint8_t* p, unsigned width) {
    if (width == 4) return static_cast<std::int32_t>(load_le32(p));
    if (width == 2) return static_cast<std::int16_t>(load_le16(p));
    return static_cast<std::int8_t>(p[0]);
}

void store_field(std::uint8_t* p, unsigned width, std::int64_t v) {
    if (width == 4) store_le32(p, static_cast<std::uint32_t>(v));
    else if (width == 2) store_le16(p, static_cast<std::uint16_t>(v));
    else p[0] = static_cast<std::uint8_t>(v);
}

// Whether v fits a field of `width` bytes as a signed or an unsigned value.
bool fits(std::int64_t v, unsigned width, bool pc_relative) {
    const std::int64_t bits = 8 * width;
    const std::int64_t low = -(std::int64_t{1} << (bits - 1));
    const std::int64_t high = pc_relative ? (std::int64_t{1} << (bits - 1)) - 1
                                          : (std::int64_t{1} << bits) - 1;
    return v >= low && v <= high;
}

// Where a symbol is defined, for a message: its section's name.
std::string defining_section(const Program& p, std::uint32_t oi, std::uint32_t index) {
    const auto [object, symbol] = definition_of(p.objects, p.globals, oi, index);
    const ObjectFile& o = p.objects[object];
    const std::uint16_t shndx = o.symbols[symbol].shndx;
    if (shndx == SHN_COMMON) return "COMMON";
    return shndx < o.sections.size() ? o.sections[shndx].name : std::string("no section");
}

// What a reference through a section symbol means, for a message: the
// name of a symbol at that place of the section, else the place itself.
std::string place_label(const ObjectFile& o, const ObjectSymbol& section_symbol, std::int64_t addend) {
    for (const ObjectSymbol& s : o.symbols)
        if (s.shndx == section_symbol.shndx && s.type != STT_SECTION && !s.name.empty() && s.value == addend)
            return "'" + s.name + "' in " + symbol_label(o, section_symbol);
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%llx", static_cast<unsigned long long>(addend));
    return symbol_label(o, section_symbol) + offset;
}

// A field relative to the global offset table. The table is in the code,
// so a distance from it is a constant where the other end is in the code
// too: the field itself (R_386_GOTPC, measured from the field), the target
// (R_386_GOTOFF), or the table's own entry (R_386_GOT32, R_386_GOT32X);
// anything else would be a distance to data, which is placed apart.
void settle_got_relative(const Program& prog, std::uint32_t oi, const ObjectSection& section, const ObjectReloc& r,
                         std::uint32_t field, bool in_code, std::int64_t addend, const std::string& at,
                         LinkedProgram& out) {
    const std::int64_t got = prog.layout.got;
    std::uint8_t* p = (in_code ? out.code.data() : out.data.data()) + field;
    if (r.type == R_386_GOTPC) {
        if (!in_code)
            fail("%s: R_386_GOTPC reference to '%s' in data cannot be expressed: the global offset table is "
                 "in the code, placed apart from the data",
                 at.c_str(), got_symbol);
        store_le32(p, static_cast<std::uint32_t>(got + addend - field));
        return;
    }
    if (r.type == R_386_GOTOFF) {
        const Target t = resolve(prog, oi, r.symbol, at);
        const ObjectFile& o = prog.objects[oi];
        const ObjectSymbol& s = o.symbols[r.symbol];
        const std::string label = r.symbol ? "'" + symbol_label(o, s) + "'" : "an absolute address";
        if (t.where == Region::data)
            fail("%s: R_386_GOTOFF reference to %s cannot be expressed: the global offset table is in the code, "
                 "and the data is placed apart from it; build position-dependent code (gcc -m32 -fno-pie)",
                 at.c_str(),
                 (s.type == STT_SECTION ? place_label(o, s, addend)
                                        : label + " in " + defining_section(prog, oi, r.symbol))
                     .c_str());
        if (t.where == Region::absolute)
            fail("%s: R_386_GOTOFF reference to %s, an absolute address, cannot be expressed: the global "
                 "offset table's address is known only when the code runs",
                 at.c_str(), label.c_str());
        store_le32(p, static_cast<std::uint32_t>(std::int64_t{t.value} + addend - got));
        return;
    }
    // R_386_GOT32, R_386_GOT32X: the entry's offset in the table, which the
    // instruction adds to a base register that holds the table's address.
    // An R_386_GOT32X instruction without a base register (its ModRM byte,
    // just before the field, says disp32 alone) takes the entry's own
    // address, a word of the code that the loader relocates. The symbol is
    // resolved here, where a refusal can name the reference; fill_got
    // writes the entry.
    resolve(prog, oi, r.symbol, at);
    const std::uint32_t slot = prog.got.slots.at(definition_of(prog.objects, prog.globals, oi, r.symbol));
    const std::int64_t entry = got + 4 * std::int64_t{slot};
    if (r.type == R_386_GOT32X && is_code_section(section) && r.offset > 0 && (p[-1] & 0xc7) == 0x05) {
        store_le32(p, static_cast<std::uint32_t>(entry + addend));
        out.code_relocs.push_back({field, base_code});
        return;
    }
    store_le32(p, static_cast<std::uint32_t>(entry - got + addend));
}

void apply(const Program& prog, std::uint32_t oi, const ObjectRelocList& list, LinkedProgram& out) {
    const ObjectFile& o = prog.objects[oi];
    const Placement& where = prog.layout.sections[oi][list.target];
    if (where.where == Region::none) return;  // relocations of a dropped section
    const ObjectSection& section = o.sections[list.target];
    if (section.type == SHT_NOBITS)
        fail("%s: %s: relocations in a section without contents", o.path.c_str(),
             o.sections[list.source].name.c_str());
    const bool in_code = where.where == Region::code;
    std::vector<std::uint8_t>& bytes = in_code ? out.code : out.data;
    std::vector<RelocatedWord>& relocs = in_code ? out.code_relocs : out.data_relocs;

    for (const ObjectReloc& r : list.relocs) {
        const std::string at = site(o, section, r.offset);
        if (r.type == R_386_NONE) continue;
        const char* name = reloc_name(r.type);
        if (is_tls(r.type))
            fail("%s: %s: thread-local storage is not supported", at.c_str(),
                 name ? name : "TLS relocation");
        const bool pc_relative = r.type == R_386_PC32 || r.type == R_386_PLT32 ||
                                 r.type == R_386_PC16 || r.type == R_386_PC8;
        if (!pc_relative && !is_got(r.type) && r.type != R_386_32 && r.type != R_386_16 && r.type != R_386_8) {
            if (name) fail("%s: relocation %s is not supported", at.c_str(), name);
            fail("%s: relocation type %u is not supported", at.c_str(), r.type);
        }
        const unsigned width = field_width(r.type);
        if (std::uint64_t{r.offset} + width > section.size)
            fail("%s: %s field runs off the section", at.c_str(), name);

        const std::uint32_t field = where.offset + r.offset;  // in its region
        std::uint8_t* p = bytes.data() + field;
        const std::int64_t addend = r.explicit_addend ? r.addend : load_field(p, width);
        if (is_got(r.type)) {
            settle_got_relative(prog, oi, section, r, field, in_code, addend, at, out);
            continue;
        }
        const Target t = resolve(prog, oi, r.symbol, at);
        const std::string label =
            r.symbol ? "'" + symbol_label(o, o.symbols[r.symbol]) + "'" : "an absolute address";

        if (pc_relative) {
            if (!in_code)
                fail("%s: PC-relative reference to %s in data cannot be expressed",
                     at.c_str(), label.c_str());
            if (t.where == Region::data)
                fail("%s: PC-relative reference from code to data (%s) cannot be "
                     "expressed: code and data are placed apart; use its absolute address",
                     at.c_str(), label.c_str());
            if (t.where == Region::absolute)
                fail("%s: PC-relative reference to %s cannot be expressed: the code's "
                     "address is known only when it runs",
                     at.c_str(),
                     (r.symbol ? "the absolute symbol " + label : label).c_str());
            const std::int64_t v = std::int64_t{t.value} + addend - field;
            if (width < 4 && !fits(v, width, true))
                fail("%s: %s to %s out of range", at.c_str(), name, label.c_str());
            store_field(p, width, v);
            continue;
        }
        const std::int64_t v = std::int64_t{t.value} + addend;
        if (t.where == Region::absolute) {
            if (width < 4 && !fits(v, width, false))
                fail("%s: %s value of %s out of range", at.c_str(), name,
                     label.c_str());
            store_field(p, width, v);
            continue;
        }
        if (width != 4)
            fail("%s: %s against %s cannot be relocated (the loader patches 32-bit "
                 "words only)",
                 at.c_str(), name, label.c_str());
        if (!in_code && field % 4 != 0)
            fail("%s: relocated word for %s lies at data offset 0x%x, not a multiple "
                 "of 4 (the loader patches data by whole words)",
                 at.c_str(), label.c_str(), field);
        store_field(p, 4, v);
        relocs.push_back({field, t.where == Region::code ? base_code : base_data});
    }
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

// Every GOT-relative relocation asks for the table; R_386_GOT32 and
// R_386_GOT32X for an entry of their symbol's definition, and
// R_386_GOTOFF for its target's section beside the table when that is
// read-only data (writable data stays where the data is, and the
// reference is refused).
GotPlan plan_got(const std::vector<ObjectFile>& objects, const SymbolTable& globals) {
    GotPlan plan;
    plan.beside.resize(objects.size());
    for (std::uint32_t oi = 0; oi < objects.size(); ++oi) {
        const ObjectFile& o = objects[oi];
        plan.beside[oi].assign(o.sections.size(), false);
        for (const ObjectRelocList& list : o.relocations) {
            if (classify(o, list.target) == Region::none) continue;
            for (const ObjectReloc& r : list.relocs) {
                if (!is_got(r.type) && !names_the_got(o.symbols[r.symbol], globals)) continue;
                plan.needed = true;
                const SymbolRef d = definition_of(objects, globals, oi, r.symbol);
                if (r.type == R_386_GOT32 || r.type == R_386_GOT32X) {
                    if (plan.slots.try_emplace(d, static_cast<std::uint32_t>(plan.entries.size())).second)
                        plan.entries.push_back(d);
                } else if (r.type == R_386_GOTOFF) {
                    const ObjectFile& owner = objects[d.first];
                    const std::uint16_t shndx = owner.symbols[d.second].shndx;
                    if (shndx != SHN_UNDEF && shndx < owner.sections.size() &&
                        classify(owner, shndx) == Region::data && (owner.sections[shndx].flags & SHF_WRITE) == 0)
                        plan.beside[d.first][shndx] = true;
                }
            }
        }
    }
    return plan;
}

// The table's entries: each its symbol's address, relocated like any
// absolute word of the code. Every symbol was resolved at its references
// before, which refuse what an entry cannot hold.
void fill_got(const Program& p, LinkedProgram& out) {
    for (std::uint32_t k = 0; k < p.got.entries.size(); ++k) {
        const auto [oi, index] = p.got.entries[k];
        const std::uint32_t at = p.layout.got + 4 * k;
        const Target t = resolve(p, oi, index, p.objects[oi].path);
        store_le32(out.code.data() + at, t.value);
        if (t.where != Region::absolute)
            out.code_relocs.push_back({at, t.where == Region::code ? base_code : base_data});
    }
}

// The entry: the global symbol of the name, else the first local one.
void find_entry(const Program& p, const LinkOptions& options, LinkedProgram& out) {
    out.entry = 0;
    const std::string& name = options.entry_symbol;
    std::uint32_t oi = 0, found = 0;  // none: symbol 0 is the null symbol, never a candidate
    if (auto d = p.globals.find(name); d != p.globals.end()) {
        oi = d->second.object;
        found = d->second.symbol;
    }
    for (std::uint32_t i = 0; found == 0 && i < p.objects.size(); ++i) {
        const ObjectFile& o = p.objects[i];
        for (std::uint32_t j = 1; j < o.symbols.size() && found == 0; ++j) {
            const ObjectSymbol& s = o.symbols[j];
            if (s.name == name && s.shndx != SHN_UNDEF && s.type != STT_SECTION) {
                oi = i;
                found = j;
            }
        }
    }
    const ObjectFile& first = p.objects.front();
    if (found == 0) {
        if (options.entry_given)
            fail("%s: entry symbol '%s' is not defined", first.path.c_str(), name.c_str());
        return;
    }
    const ObjectFile& o = p.objects[oi];
    const ObjectSymbol& s = o.symbols[found];
    Target t{Region::none, 0};
    if (s.shndx == SHN_ABS) t = {Region::absolute, s.value};
    else if (s.shndx == SHN_COMMON) t = {Region::data, 0};
    else t = {p.layout.sections[oi][s.shndx].where, p.layout.sections[oi][s.shndx].offset + s.value};
    if (t.where != Region::code)
        fail("%s: entry symbol '%s' is not in the code", o.path.c_str(), s.name.c_str());
    // A symbol's value may lie anywhere; the entry must be inside its
    // section (its end is the RET the loader puts behind the code).
    if (s.shndx != SHN_ABS && s.shndx != SHN_COMMON && s.value > o.sections[s.shndx].size)
        fail("%s: entry symbol '%s' lies outside %s (offset 0x%x of 0x%x bytes)", o.path.c_str(),
             s.name.c_str(), o.sections[s.shndx].name.c_str(), s.value, o.sections[s.shndx].size);
    out.entry = t.value;
    out.entry_name = s.name;
}

// The final place of every packed section and every named symbol in
// them, for the map (absolute and undefined symbols have no place; of a
// global name only the definition that counts). With several objects a
// section is named by its object too, "PATH:SECTION", the path made
// absolute so that a debugger finds the object from anywhere.
void record_placement(const Program& p, LinkedProgram& out) {
    const bool several = p.objects.size() > 1;
    for (std::uint32_t oi = 0; oi < p.objects.size(); ++oi) {
        const ObjectFile& o = p.objects[oi];
        const std::string prefix = several ? absolute_path(o.path) + ":" : std::string();
        for (std::uint32_t i = 0; i < o.sections.size(); ++i) {
            const Placement& place = p.layout.sections[oi][i];
            if (place.where == Region::code || place.where == Region::data)
                out.sections.push_back({prefix + o.sections[i].name, prefix + o.sections[i].name,
                                        place.where == Region::code, place.offset});
        }
        for (std::uint32_t i = 1; i < o.symbols.size(); ++i) {
            const ObjectSymbol& s = o.symbols[i];
            if (s.name.empty() || s.type == STT_SECTION || s.type == STT_FILE || s.shndx == SHN_UNDEF) continue;
            if (is_global(s)) {
                const Definition& d = p.globals.at(s.name);  // every defined global has one
                if (d.object != oi || d.symbol != i) continue;
            }
            if (s.shndx == SHN_COMMON) {
                const std::uint32_t at = is_global(s) ? p.layout.commons.at(s.name) : p.layout.local_commons[oi][i];
                out.symbols.push_back({s.name, prefix + "COMMON", false, at});
                continue;
            }
            if (s.shndx >= o.sections.size()) continue;
            const Placement& place = p.layout.sections[oi][s.shndx];
            if (place.where != Region::code && place.where != Region::data) continue;
            out.symbols.push_back({s.name, prefix + o.sections[s.shndx].name, place.where == Region::code,
                                   place.offset + s.value});
        }
    }
    if (p.got.needed && !p.globals.contains(got_symbol))
        out.symbols.push_back({got_symbol, ".got", true, p.layout.got});
}

// The loader adds the bases list by list, all words of base 0 first, so two
// relocated words that share a byte would come out other than the objects
// mean; no sensible object has them.
void refuse_overlaps(const ObjectFile& o, const std::vector<RelocatedWord>& words, const char* region) {
    for (std::size_t i = 1; i < words.size(); ++i)
        if (words[i].offset < words[i - 1].offset + 4)
            fail("%s: relocated words at %s offsets 0x%x and 0x%x overlap", o.path.c_str(), region,
                 words[i - 1].offset, words[i].offset);
}

// Archive members that define a name some object needs, until none is
// missing that a member defines: members may need each other in any
// order, as in one group of archives.
void take_members(std::vector<ObjectFile>& objects, const std::vector<Archive>& archives) {
    std::unordered_set<std::string> defined, wanted;
    auto note = [&](const ObjectFile& o) {
        for (std::uint32_t i = 1; i < o.symbols.size(); ++i) {
            const ObjectSymbol& s = o.symbols[i];
            if (!is_global(s)) continue;
            if (s.shndx != SHN_UNDEF) defined.insert(s.name);
            else if (s.bind == STB_GLOBAL) wanted.insert(s.name);  // a weak reference takes nothing
        }
    };
    for (const ObjectFile& o : objects) note(o);
    std::vector<std::vector<bool>> taken(archives.size());
    for (std::size_t a = 0; a < archives.size(); ++a) taken[a].assign(archives[a].members.size(), false);
    for (bool more = true; more;) {
        more = false;
        for (std::size_t a = 0; a < archives.size(); ++a) {
            for (const ArchiveSymbol& sym : archives[a].index) {
                if (taken[a][sym.member] || !wanted.contains(sym.name) || defined.contains(sym.name)) continue;
                taken[a][sym.member] = true;
                const Archive& ar = archives[a];
                objects.push_back(read_object(ar.path + "(" + ar.members[sym.member].name + ")",
                                              member_bytes(ar, sym.member)));
                note(objects.back());
                more = true;
            }
        }
    }
}

// Of the COMDAT groups of one signature the first one taken counts; the
// sections of every later copy are dropped, as if they were not allocated,
// and its global symbols become references to the copy that counts.
void drop_duplicate_groups(std::vector<ObjectFile>& objects) {
    std::unordered_set<std::string> kept;
    for (ObjectFile& o : objects) {
        for (const ObjectGroup& g : o.groups) {
            if (!g.comdat || kept.insert(g.signature).second) continue;
            for (std::uint32_t member : g.members) {
                o.sections[member].flags &= ~static_cast<std::uint32_t>(SHF_ALLOC);
                for (ObjectSymbol& s : o.symbols)
                    if (s.shndx == member && is_global(s)) s.shndx = SHN_UNDEF;
            }
        }
    }
}

// Every symbol that a packed section refers to and nothing defines, all in
// one run: one line per symbol and object that refers to it, at its first
// reference there, sorted by name (then in the objects' order).
void refuse_undefined(const std::vector<ObjectFile>& objects, const SymbolTable& globals) {
    struct Missing {
        std::string name;
        std::string at;
    };
    std::vector<Missing> missing;
    for (const ObjectFile& o : objects) {
        std::unordered_set<std::string> named;
        for (const ObjectRelocList& list : o.relocations) {
            if (classify(o, list.target) == Region::none) continue;
            for (const ObjectReloc& r : list.relocs) {
                const ObjectSymbol& s = o.symbols[r.symbol];
                if (r.type == R_386_NONE || r.symbol == 0 || s.shndx != SHN_UNDEF) continue;
                if (is_global(s) && (globals.contains(s.name) || s.bind == STB_WEAK || names_the_got(s, globals) ||
                                      is_table_bound(s.name)))
                    continue;
                if (named.insert(s.name).second)
                    missing.push_back({s.name, site(o, o.sections[list.target], r.offset)});
            }
        }
    }
    if (missing.empty()) return;
    std::stable_sort(missing.begin(), missing.end(),
                     [](const Missing& a, const Missing& b) { return a.name < b.name; });
    for (std::size_t i = 0; i + 1 < missing.size(); ++i)
        report_fault("%s: undefined symbol '%s'", missing[i].at.c_str(), missing[i].name.c_str());
    fail("%s: undefined symbol '%s'", missing.back().at.c_str(), missing.back().name.c_str());
}

}  // namespace

LinkedProgram link_objects(std::vector<ObjectFile> objects, const std::vector<Archive>& archives,
                           const LinkOptions& options) {
    if (objects.empty()) fail("no object to link");
    take_members(objects, archives);
    drop_duplicate_groups(objects);
    const SymbolTable globals = define_globals(objects);
    refuse_undefined(objects, globals);
    const GotPlan got = plan_got(objects, globals);
    const Layout l = place_sections(objects, globals, got);
    const Program prog{objects, globals, got, l};
    LinkedProgram out;
    copy_contents(objects, l, out);
    for (std::uint32_t oi = 0; oi < objects.size(); ++oi)
        for (const ObjectRelocList& list : objects[oi].relocations) apply(prog, oi, list, out);
    fill_got(prog, out);
    auto by_offset = [](const RelocatedWord& a, const RelocatedWord& b) {
        return a.offset < b.offset;
    };
    std::stable_sort(out.code_relocs.begin(), out.code_relocs.end(), by_offset);
    std::stable_sort(out.data_relocs.begin(), out.data_relocs.end(), by_offset);
    refuse_overlaps(objects.front(), out.code_relocs, "code");
    refuse_overlaps(objects.front(), out.data_relocs, "data");
    find_entry(prog, options, out);
    record_placement(prog, out);
    return out;
}

LinkedProgram link_object(const ObjectFile& object, const LinkOptions& options) {
    return link_objects({object}, {}, options);
}

}  // namespace pack
