#include "link.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "format/byte_order.h"
#include "format/image.h"
#include "pack_exit.h"

namespace pack {

using t01::load_le16;
using t01::load_le32;
using t01::store_le16;
using t01::store_le32;

namespace {

// What the runtime's work areas hold: the code area is 1 MiB and one byte
// (a RET) follows each code block; data starts 1 MiB into guest memory,
// which is 4 MiB long, and each data block is followed by 32 zero bytes.
constexpr std::uint64_t code_limit = t01::code_buffer_size - 1;
constexpr std::uint64_t data_limit = 0x300000 - 32;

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

struct Layout {
    std::vector<Placement> sections;      // by section index
    std::vector<std::uint32_t> commons;   // data offset by symbol index (common symbols)
    std::uint64_t code_size = 0;
    std::uint64_t data_size = 0;
};

bool starts_with(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

Region classify(const ObjectFile& o, std::uint32_t index) {
    const ObjectSection& s = o.sections[index];
    if (index == 0 || (s.flags & SHF_ALLOC) == 0) return Region::none;
    if (s.name == ".eh_frame" || starts_with(s.name, ".note")) return Region::none;
    if (s.type == SHT_GROUP || s.type == SHT_SYMTAB_SHNDX) return Region::none;
    if (s.flags & SHF_TLS)
        fail("%s: %s: thread-local data is not supported", o.path.c_str(), s.name.c_str());
    if ((s.flags & SHF_EXECINSTR) || starts_with(s.name, ".text")) return Region::code;
    return Region::data;
}

std::uint64_t align_up(std::uint64_t v, std::uint64_t align) {
    return (v + align - 1) / align * align;
}

void check_size(const ObjectFile& o, std::uint64_t size, std::uint64_t limit, const char* what) {
    if (size > limit)
        fail("%s: %s of %llu bytes does not fit the runtime (at most %llu)", o.path.c_str(), what,
             static_cast<unsigned long long>(size), static_cast<unsigned long long>(limit));
}

Layout place_sections(const ObjectFile& o) {
    Layout l;
    l.sections.resize(o.sections.size());
    l.commons.resize(o.symbols.size(), 0);
    std::vector<Region> kind(o.sections.size());
    for (std::uint32_t i = 0; i < o.sections.size(); ++i) kind[i] = classify(o, i);

    for (std::uint32_t i = 0; i < o.sections.size(); ++i) {
        if (kind[i] != Region::code) continue;
        l.code_size = align_up(l.code_size, o.sections[i].align);
        l.sections[i] = {Region::code, static_cast<std::uint32_t>(l.code_size)};
        l.code_size += o.sections[i].size;
        check_size(o, l.code_size, code_limit, "code");
    }
    // Initialised data, then zeros: the loader clears 32 bytes behind the
    // data, so a short .bss at the end costs nothing in the image.
    for (bool zeros : {false, true}) {
        for (std::uint32_t i = 0; i < o.sections.size(); ++i) {
            if (kind[i] != Region::data || (o.sections[i].type == SHT_NOBITS) != zeros) continue;
            l.data_size = align_up(l.data_size, o.sections[i].align);
            l.sections[i] = {Region::data, static_cast<std::uint32_t>(l.data_size)};
            l.data_size += o.sections[i].size;
            check_size(o, l.data_size, data_limit, "data");
        }
    }
    for (std::uint32_t i = 0; i < o.symbols.size(); ++i) {
        const ObjectSymbol& s = o.symbols[i];
        if (s.shndx != SHN_COMMON) continue;
        std::uint32_t align = s.value == 0 ? 1 : s.value;
        if ((align & (align - 1)) != 0)
            fail("%s: common symbol '%s' has alignment %u, not a power of two", o.path.c_str(),
                 s.name.c_str(), s.value);
        l.data_size = align_up(l.data_size, align);
        l.commons[i] = static_cast<std::uint32_t>(l.data_size);
        l.data_size += s.size;
        check_size(o, l.data_size, data_limit, "data");
    }
    return l;
}

// Where a message about a field points: "file: section+0xoffset".
std::string site(const ObjectFile& o, const ObjectSection& section, std::uint32_t offset) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "+0x%x", offset);
    return o.path + ": " + section.name + buf;
}

Target resolve(const ObjectFile& o, const Layout& l, std::uint32_t index, const std::string& at) {
    if (index == 0) return {Region::absolute, 0};
    const ObjectSymbol& s = o.symbols[index];
    if (s.shndx == SHN_UNDEF)
        fail("%s: undefined symbol '%s'", at.c_str(), s.name.c_str());
    if (s.shndx == SHN_ABS) return {Region::absolute, s.value};
    if (s.shndx == SHN_COMMON) return {Region::data, l.commons[index]};
    const Placement& p = l.sections[s.shndx];
    if (p.where == Region::none)
        fail("%s: refers to '%s' in %s, a section that is not packed", at.c_str(),
             symbol_label(o, s).c_str(), o.sections[s.shndx].name.c_str());
    return {p.where, p.offset + s.value};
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

void apply(const ObjectFile& o, const Layout& l, const ObjectRelocList& list,
           LinkedProgram& out) {
    const Placement& where = l.sections[list.target];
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
        if (is_got(r.type))
            fail("%s: %s needs a global offset table, which an image does not have; "
                 "build position-dependent code (gcc -m32 -fno-pie)",
                 at.c_str(), name);
        if (is_tls(r.type))
            fail("%s: %s: thread-local storage is not supported", at.c_str(),
                 name ? name : "TLS relocation");
        const bool pc_relative = r.type == R_386_PC32 || r.type == R_386_PLT32 ||
                                 r.type == R_386_PC16 || r.type == R_386_PC8;
        if (!pc_relative && r.type != R_386_32 && r.type != R_386_16 && r.type != R_386_8) {
            if (name) fail("%s: relocation %s is not supported", at.c_str(), name);
            fail("%s: relocation type %u is not supported", at.c_str(), r.type);
        }
        const unsigned width = field_width(r.type);
        if (std::uint64_t{r.offset} + width > section.size)
            fail("%s: %s field runs off the section", at.c_str(), name);

        const std::uint32_t field = where.offset + r.offset;  // in its region
        std::uint8_t* p = bytes.data() + field;
        const std::int64_t addend = r.explicit_addend ? r.addend : load_field(p, width);
        const Target t = resolve(o, l, r.symbol, at);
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

void copy_contents(const ObjectFile& o, const Layout& l, LinkedProgram& out) {
    // Both sizes were checked against their limits (check_size), far below
    // what a size_t holds.
    out.code.assign(static_cast<std::size_t>(l.code_size), 0x90);  // gaps in code: NOP
    out.data.assign(static_cast<std::size_t>(l.data_size), 0);
    for (std::uint32_t i = 0; i < o.sections.size(); ++i) {
        const Placement& p = l.sections[i];
        if (p.where == Region::none) continue;
        std::span<const std::uint8_t> b = section_bytes(o, i);
        std::uint8_t* dest = (p.where == Region::code ? out.code.data() : out.data.data()) + p.offset;
        if (o.sections[i].type == SHT_NOBITS) std::fill_n(dest, o.sections[i].size, 0);
        else std::copy(b.begin(), b.end(), dest);
    }
}

void find_entry(const ObjectFile& o, const Layout& l, const LinkOptions& options,
                LinkedProgram& out) {
    out.entry = 0;
    std::uint32_t found = 0;  // none: symbol 0 is the null symbol, never a candidate
    for (std::uint32_t i = 1; i < o.symbols.size(); ++i) {
        const ObjectSymbol& s = o.symbols[i];
        if (s.name != options.entry_symbol || s.shndx == SHN_UNDEF || s.type == STT_SECTION)
            continue;
        // A global definition wins over a local one of the same name.
        if (found == 0 || (o.symbols[found].bind == STB_LOCAL && s.bind != STB_LOCAL)) found = i;
    }
    if (found == 0) {
        if (options.entry_given)
            fail("%s: entry symbol '%s' is not defined", o.path.c_str(),
                 options.entry_symbol.c_str());
        return;
    }
    const ObjectSymbol& s = o.symbols[found];
    Target t{Region::none, 0};
    if (s.shndx == SHN_ABS) t = {Region::absolute, s.value};
    else if (s.shndx == SHN_COMMON) t = {Region::data, 0};
    else t = {l.sections[s.shndx].where, l.sections[s.shndx].offset + s.value};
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
// them, for the map (absolute and undefined symbols have no place).
void record_placement(const ObjectFile& o, const Layout& l, LinkedProgram& out) {
    for (std::uint32_t i = 0; i < o.sections.size(); ++i) {
        const Placement& p = l.sections[i];
        if (p.where == Region::code || p.where == Region::data)
            out.sections.push_back({o.sections[i].name, o.sections[i].name, p.where == Region::code, p.offset});
    }
    for (std::uint32_t i = 1; i < o.symbols.size(); ++i) {
        const ObjectSymbol& s = o.symbols[i];
        if (s.name.empty() || s.type == STT_SECTION || s.type == STT_FILE) continue;
        if (s.shndx == SHN_COMMON) {
            out.symbols.push_back({s.name, "COMMON", false, l.commons[i]});
            continue;
        }
        if (s.shndx == SHN_UNDEF || s.shndx >= l.sections.size()) continue;
        const Placement& p = l.sections[s.shndx];
        if (p.where != Region::code && p.where != Region::data) continue;
        out.symbols.push_back({s.name, o.sections[s.shndx].name, p.where == Region::code, p.offset + s.value});
    }
}

// The loader adds the bases list by list, all words of base 0 first, so two
// relocated words that share a byte would come out other than the object
// means; no sensible object has them.
void refuse_overlaps(const ObjectFile& o, const std::vector<RelocatedWord>& words, const char* region) {
    for (std::size_t i = 1; i < words.size(); ++i)
        if (words[i].offset < words[i - 1].offset + 4)
            fail("%s: relocated words at %s offsets 0x%x and 0x%x overlap", o.path.c_str(), region,
                 words[i - 1].offset, words[i].offset);
}

}  // namespace

LinkedProgram link_object(const ObjectFile& object, const LinkOptions& options) {
    Layout l = place_sections(object);
    LinkedProgram out;
    copy_contents(object, l, out);
    for (const ObjectRelocList& list : object.relocations) apply(object, l, list, out);
    auto by_offset = [](const RelocatedWord& a, const RelocatedWord& b) {
        return a.offset < b.offset;
    };
    std::stable_sort(out.code_relocs.begin(), out.code_relocs.end(), by_offset);
    std::stable_sort(out.data_relocs.begin(), out.data_relocs.end(), by_offset);
    refuse_overlaps(object, out.code_relocs, "code");
    refuse_overlaps(object, out.data_relocs, "data");
    find_entry(object, l, options, out);
    record_placement(object, l, out);
    return out;
}

}  // namespace pack
