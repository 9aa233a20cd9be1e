#include "elf_reader.h"

#include <cstddef>

#include "format/byte_order.h"
#include "pack_exit.h"

namespace pack {

using t01::load_le16;
using t01::load_le32;

namespace {

// On-disk records, fields in file order, read through the load helpers.
struct elf32_ehdr {
    std::uint8_t ident[16];
    std::uint16_t type;
    std::uint16_t machine;
    std::uint32_t version;
    std::uint32_t entry;
    std::uint32_t phoff;
    std::uint32_t shoff;
    std::uint32_t flags;
    std::uint16_t ehsize;
    std::uint16_t phentsize;
    std::uint16_t phnum;
    std::uint16_t shentsize;
    std::uint16_t shnum;
    std::uint16_t shstrndx;
};
constexpr std::size_t ehdr_size = 52;

struct elf32_shdr {
    std::uint32_t name;
    std::uint32_t type;
    std::uint32_t flags;
    std::uint32_t addr;
    std::uint32_t offset;
    std::uint32_t size;
    std::uint32_t link;
    std::uint32_t info;
    std::uint32_t addralign;
    std::uint32_t entsize;
};
constexpr std::size_t shdr_size = 40;

struct elf32_sym {
    std::uint32_t name;
    std::uint32_t value;
    std::uint32_t size;
    std::uint8_t info;
    std::uint8_t other;
    std::uint16_t shndx;
};
constexpr std::size_t sym_size = 16;
constexpr std::size_t rel_size = 8;
constexpr std::size_t rela_size = 12;

elf32_ehdr load_ehdr(const std::uint8_t* p) {
    elf32_ehdr h;
    std::memcpy(h.ident, p, 16);
    h.type = load_le16(p + 16);
    h.machine = load_le16(p + 18);
    h.version = load_le32(p + 20);
    h.entry = load_le32(p + 24);
    h.phoff = load_le32(p + 28);
    h.shoff = load_le32(p + 32);
    h.flags = load_le32(p + 36);
    h.ehsize = load_le16(p + 40);
    h.phentsize = load_le16(p + 42);
    h.phnum = load_le16(p + 44);
    h.shentsize = load_le16(p + 46);
    h.shnum = load_le16(p + 48);
    h.shstrndx = load_le16(p + 50);
    return h;
}

elf32_shdr load_shdr(const std::uint8_t* p) {
    return {load_le32(p),      load_le32(p + 4),  load_le32(p + 8),  load_le32(p + 12),
            load_le32(p + 16), load_le32(p + 20), load_le32(p + 24), load_le32(p + 28),
            load_le32(p + 32), load_le32(p + 36)};
}

elf32_sym load_sym(const std::uint8_t* p) {
    return {load_le32(p), load_le32(p + 4), load_le32(p + 8), p[12], p[13], load_le16(p + 14)};
}

// True when [offset, offset + length) lies inside a file of `size` bytes.
bool inside(std::uint64_t offset, std::uint64_t length, std::size_t size) {
    return offset <= size && length <= size - offset;
}

// The NUL-terminated name at `offset` in a string table section.
std::string table_string(const object_file& o, const object_section& table,
                         std::uint32_t offset, const char* what) {
    if (offset >= table.size)
        fail("%s: %s name at offset %u lies outside its string table", o.path.c_str(), what,
             offset);
    const std::uint8_t* start = o.bytes.data() + table.file_offset + offset;
    const std::uint8_t* end = o.bytes.data() + table.file_offset + table.size;
    const std::uint8_t* nul =
        static_cast<const std::uint8_t*>(std::memchr(start, 0, static_cast<std::size_t>(end - start)));
    if (nul == nullptr)
        fail("%s: %s name at offset %u runs off its string table", o.path.c_str(), what, offset);
    return std::string(reinterpret_cast<const char*>(start), static_cast<std::size_t>(nul - start));
}

bool is_power_of_two(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

void read_sections(object_file& o, const elf32_ehdr& h) {
    const char* path = o.path.c_str();
    std::uint32_t count = h.shnum;
    std::uint32_t names_index = h.shstrndx;
    if (h.shoff == 0) {
        if (count != 0) fail("%s: section count %u without a section table", path, count);
        return;
    }
    if (h.shentsize != shdr_size)
        fail("%s: section header size %u, expected %zu", path, h.shentsize, shdr_size);
    if (!inside(h.shoff, shdr_size, o.bytes.size()))
        fail("%s: section table lies outside the file", path);
    // Extended numbering: the real count and name-table index sit in
    // section header 0.
    elf32_shdr first = load_shdr(o.bytes.data() + h.shoff);
    if (count == 0) count = first.size;
    if (names_index == shn_xindex) names_index = first.link;
    if (!inside(h.shoff, std::uint64_t{count} * shdr_size, o.bytes.size()))
        fail("%s: section table of %u entries runs off the file", path, count);
    if (names_index >= count)
        fail("%s: section name table index %u out of range", path, names_index);

    std::vector<elf32_shdr> headers;
    headers.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        elf32_shdr s = load_shdr(o.bytes.data() + h.shoff + std::uint64_t{i} * shdr_size);
        if (s.type != sht_nobits && i != 0 && !inside(s.offset, s.size, o.bytes.size()))
            fail("%s: section %u lies outside the file", path, i);
        std::uint32_t align = s.addralign == 0 ? 1 : s.addralign;
        if (!is_power_of_two(align))
            fail("%s: section %u has alignment %u, not a power of two", path, i, s.addralign);
        headers.push_back(s);
        o.sections.push_back({"", s.type, s.flags, s.size, align, s.link, s.info, s.entsize,
                              s.type == sht_nobits ? 0 : s.offset});
    }
    o.sections[0].size = 0;  // header 0 carries extended numbering, no content
    const object_section& names = o.sections[names_index];
    if (names.type != sht_strtab)
        fail("%s: section name table (section %u) is not a string table", path, names_index);
    for (std::uint32_t i = 1; i < count; ++i)
        o.sections[i].name = table_string(o, names, headers[i].name, "section");
}

void read_symbols(object_file& o, std::uint32_t index) {
    const char* path = o.path.c_str();
    const object_section& table = o.sections[index];
    if (table.entsize != sym_size)
        fail("%s: symbol table entry size %u, expected %zu", path, table.entsize, sym_size);
    if (table.size % sym_size != 0)
        fail("%s: symbol table size %u is not a multiple of %zu", path, table.size, sym_size);
    if (table.link >= o.sections.size() || o.sections[table.link].type != sht_strtab)
        fail("%s: symbol table names no string table", path);
    const object_section& names = o.sections[table.link];
    std::uint32_t count = table.size / sym_size;
    o.symbols.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        elf32_sym s = load_sym(o.bytes.data() + table.file_offset + std::uint64_t{i} * sym_size);
        if (s.shndx == shn_xindex)
            fail("%s: symbol %u uses an extended section index (not supported)", path, i);
        if (s.shndx >= o.sections.size() && s.shndx < shn_loreserve)
            fail("%s: symbol %u names section %u, which does not exist", path, i, s.shndx);
        if (s.shndx >= shn_loreserve && s.shndx != shn_abs && s.shndx != shn_common)
            fail("%s: symbol %u has the reserved section index 0x%x", path, i, s.shndx);
        std::string name = i == 0 ? std::string() : table_string(o, names, s.name, "symbol");
        o.symbols.push_back({std::move(name), s.value, s.size,
                             static_cast<std::uint8_t>(s.info >> 4),
                             static_cast<std::uint8_t>(s.info & 0xf), s.shndx});
    }
}

void read_relocations(object_file& o, std::uint32_t index, std::uint32_t symtab_index) {
    const char* path = o.path.c_str();
    const object_section& s = o.sections[index];
    const bool rela = s.type == sht_rela;
    const std::size_t entry = rela ? rela_size : rel_size;
    if (s.entsize != entry)
        fail("%s: %s: entry size %u, expected %zu", path, s.name.c_str(), s.entsize, entry);
    if (s.size % entry != 0)
        fail("%s: %s: size %u is not a multiple of %zu", path, s.name.c_str(), s.size, entry);
    if (s.info == 0 || s.info >= o.sections.size())
        fail("%s: %s: patches section %u, which does not exist", path, s.name.c_str(), s.info);
    if (s.link != symtab_index)
        fail("%s: %s: does not use the symbol table", path, s.name.c_str());
    object_reloc_list list{s.info, index, {}};
    const std::uint32_t count = s.size / static_cast<std::uint32_t>(entry);
    list.relocs.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = o.bytes.data() + s.file_offset + std::uint64_t{i} * entry;
        std::uint32_t info = load_le32(p + 4);
        object_reloc r{load_le32(p), info & 0xff, info >> 8,
                       rela ? static_cast<std::int32_t>(load_le32(p + 8)) : 0, rela};
        if (r.symbol >= o.symbols.size())
            fail("%s: %s: relocation %u names symbol %u, which does not exist", path,
                 s.name.c_str(), i, r.symbol);
        list.relocs.push_back(r);
    }
    o.relocations.push_back(std::move(list));
}

}  // namespace

object_file read_object(std::string path, std::vector<std::uint8_t> bytes) {
    object_file o{std::move(path), std::move(bytes), {}, {}, {}};
    const char* p = o.path.c_str();
    if (o.bytes.size() < ehdr_size) fail("%s: file too small for an ELF header", p);
    elf32_ehdr h = load_ehdr(o.bytes.data());
    if (std::memcmp(h.ident, "\x7f" "ELF", 4) != 0) fail("%s: not an ELF object", p);
    if (h.ident[4] != 1) fail("%s: not a 32-bit ELF object (assemble with --32, compile with -m32)", p);
    if (h.ident[5] != 1) fail("%s: not a little-endian ELF object", p);
    if (h.type != et_rel)
        fail("%s: not a relocatable object (ELF type %u); pack the object file, not a linked "
             "program",
             p, h.type);
    if (h.machine != em_386) fail("%s: not an i386 object (machine %u)", p, h.machine);

    read_sections(o, h);
    std::uint32_t symtab = 0;
    for (std::uint32_t i = 1; i < o.sections.size(); ++i) {
        if (o.sections[i].type != sht_symtab) continue;
        if (symtab != 0) fail("%s: more than one symbol table", p);
        symtab = i;
    }
    if (symtab != 0) read_symbols(o, symtab);
    for (std::uint32_t i = 1; i < o.sections.size(); ++i) {
        const object_section& s = o.sections[i];
        if (s.type != sht_rel && s.type != sht_rela) continue;
        if (symtab == 0) fail("%s: %s: relocations without a symbol table", p, s.name.c_str());
        read_relocations(o, i, symtab);
    }
    return o;
}

std::span<const std::uint8_t> section_bytes(const object_file& object, std::uint32_t index) {
    const object_section& s = object.sections[index];
    if (s.type == sht_nobits || index == 0) return {};
    return {object.bytes.data() + s.file_offset, s.size};
}

std::string symbol_label(const object_file& object, const object_symbol& symbol) {
    if (symbol.type == stt_section && symbol.shndx < object.sections.size())
        return object.sections[symbol.shndx].name;
    return symbol.name;
}

}  // namespace pack
