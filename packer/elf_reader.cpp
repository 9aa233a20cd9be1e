/*
 * Turns the bytes of a 32-bit little-endian i386 relocatable object into an ObjectFile of
 * sections, symbols, relocation lists and groups. read_object checks the ELF header and then runs
 * the readers in a fixed order: sections first, then symbols, then relocations and groups, because
 * each stage checks its indices against the tables filled before it. Records are copied out of the
 * file through record_at and a loader per record type. Section contents stay in the object's byte
 * buffer and are reached by file offset. A failed check ends in fail(), and the code behind it
 * counts on not being reached.
 */
#include "packer/elf_reader.h"

#include <cstddef>
#include <cstring>

#include "format/byte_order.h"
#include "packer/pack_exit.h"

namespace pack {

using t01::load_le16;
using t01::load_le32;

namespace {

// The system's records are the file's: no padding between their fields.
static_assert(sizeof(Elf32_Ehdr) == 52 && sizeof(Elf32_Shdr) == 40 && sizeof(Elf32_Sym) == 16 &&
              sizeof(Elf32_Rel) == 8 && sizeof(Elf32_Rela) == 12);

// True when [offset, offset + length) lies inside a file of `size` bytes.
bool inside(std::uint64_t offset, std::uint64_t length, std::size_t size) {
    // The subtraction runs only once offset <= size holds, so it cannot wrap, and offset + length
    // is never formed. With size 60, offset 50 and length 10 pass, while offset 51 and length 10
    // do not.
    return offset <= size && length <= size - offset;
}

// The bytes of one `Record` of the file. The loads below read each field at
// its offsetof in these bytes, so every field read lies inside the file once
// record_at has checked the record. The tables the records belong to are
// checked first, each with its own message; this check holds whatever a
// caller checked.
template <typename Record>
using RecordBytes = std::span<const std::uint8_t, sizeof(Record)>;

// `what` names the record in the message. The result is a view into the object's bytes, so it must
// not outlive them.
template <typename Record>
RecordBytes<Record> record_at(const ObjectFile& o, std::uint64_t offset, const char* what) {
    if (!inside(offset, sizeof(Record), o.bytes.size()))
        fail("%s: %s at offset %llu lies outside the file", o.path.c_str(), what,
             static_cast<unsigned long long>(offset));
    // The extent is part of the type, so a loader for one record size cannot be handed a span of
    // another.
    return RecordBytes<Record>(o.bytes.data() + offset, sizeof(Record));
}

// Fields are loaded one at a time instead of casting the pointer to Elf32_Ehdr, because a record
// in the byte buffer need not be aligned for that type.
Elf32_Ehdr load_ehdr(RecordBytes<Elf32_Ehdr> bytes) {
    const std::uint8_t* p = bytes.data();
    Elf32_Ehdr h;
    // The identification is an array of single bytes, so it has no byte order and is copied as it
    // is.
    std::memcpy(h.e_ident, p + offsetof(Elf32_Ehdr, e_ident), EI_NIDENT);
    h.e_type = load_le16(p + offsetof(Elf32_Ehdr, e_type));
    h.e_machine = load_le16(p + offsetof(Elf32_Ehdr, e_machine));
    h.e_version = load_le32(p + offsetof(Elf32_Ehdr, e_version));
    h.e_entry = load_le32(p + offsetof(Elf32_Ehdr, e_entry));
    h.e_phoff = load_le32(p + offsetof(Elf32_Ehdr, e_phoff));
    h.e_shoff = load_le32(p + offsetof(Elf32_Ehdr, e_shoff));
    h.e_flags = load_le32(p + offsetof(Elf32_Ehdr, e_flags));
    h.e_ehsize = load_le16(p + offsetof(Elf32_Ehdr, e_ehsize));
    h.e_phentsize = load_le16(p + offsetof(Elf32_Ehdr, e_phentsize));
    h.e_phnum = load_le16(p + offsetof(Elf32_Ehdr, e_phnum));
    h.e_shentsize = load_le16(p + offsetof(Elf32_Ehdr, e_shentsize));
    h.e_shnum = load_le16(p + offsetof(Elf32_Ehdr, e_shnum));
    h.e_shstrndx = load_le16(p + offsetof(Elf32_Ehdr, e_shstrndx));
    return h;
}

Elf32_Shdr load_shdr(RecordBytes<Elf32_Shdr> bytes) {
    const std::uint8_t* p = bytes.data();
    Elf32_Shdr s;
    s.sh_name = load_le32(p + offsetof(Elf32_Shdr, sh_name));
    s.sh_type = load_le32(p + offsetof(Elf32_Shdr, sh_type));
    s.sh_flags = load_le32(p + offsetof(Elf32_Shdr, sh_flags));
    s.sh_addr = load_le32(p + offsetof(Elf32_Shdr, sh_addr));
    s.sh_offset = load_le32(p + offsetof(Elf32_Shdr, sh_offset));
    s.sh_size = load_le32(p + offsetof(Elf32_Shdr, sh_size));
    s.sh_link = load_le32(p + offsetof(Elf32_Shdr, sh_link));
    s.sh_info = load_le32(p + offsetof(Elf32_Shdr, sh_info));
    s.sh_addralign = load_le32(p + offsetof(Elf32_Shdr, sh_addralign));
    s.sh_entsize = load_le32(p + offsetof(Elf32_Shdr, sh_entsize));
    return s;
}

Elf32_Sym load_sym(RecordBytes<Elf32_Sym> bytes) {
    const std::uint8_t* p = bytes.data();
    Elf32_Sym s;
    s.st_name = load_le32(p + offsetof(Elf32_Sym, st_name));
    s.st_value = load_le32(p + offsetof(Elf32_Sym, st_value));
    s.st_size = load_le32(p + offsetof(Elf32_Sym, st_size));
    // st_info and st_other are one byte each and need no little-endian load.
    s.st_info = p[offsetof(Elf32_Sym, st_info)];
    s.st_other = p[offsetof(Elf32_Sym, st_other)];
    s.st_shndx = load_le16(p + offsetof(Elf32_Sym, st_shndx));
    return s;
}

Elf32_Rel load_rel(RecordBytes<Elf32_Rel> bytes) {
    const std::uint8_t* p = bytes.data();
    Elf32_Rel r;
    r.r_offset = load_le32(p + offsetof(Elf32_Rel, r_offset));
    r.r_info = load_le32(p + offsetof(Elf32_Rel, r_info));
    return r;
}

Elf32_Rela load_rela(RecordBytes<Elf32_Rela> bytes) {
    const std::uint8_t* p = bytes.data();
    Elf32_Rela r;
    r.r_offset = load_le32(p + offsetof(Elf32_Rela, r_offset));
    r.r_info = load_le32(p + offsetof(Elf32_Rela, r_info));
    // The addend is signed: the stored word 0xFFFFFFFC becomes -4.
    r.r_addend = static_cast<Elf32_Sword>(load_le32(p + offsetof(Elf32_Rela, r_addend)));
    return r;
}


// The NUL-terminated name at `offset` in a string table section.
std::string table_string(const ObjectFile& o, const ObjectSection& table,
                         std::uint32_t offset, const char* what) {
    // A table of size 0 fails here for any offset. Past this check at least one byte lies between
    // `start` and `end`. The table's own range was compared with the file in read_sections.
    if (offset >= table.size)
        fail("%s: %s name at offset %u lies outside its string table", o.path.c_str(), what,
             offset);
    const std::uint8_t* start = o.bytes.data() + table.file_offset + offset;
    const std::uint8_t* end = o.bytes.data() + table.file_offset + table.size;
    // The search stops at the table's end, so a name without a NUL is reported instead of running
    // on into whatever follows the table in the file.
    const std::uint8_t* nul =
        static_cast<const std::uint8_t*>(std::memchr(start, 0, static_cast<std::size_t>(end - start)));
    if (nul == nullptr)
        fail("%s: %s name at offset %u runs off its string table", o.path.c_str(), what, offset);
    return std::string(reinterpret_cast<const char*>(start), static_cast<std::size_t>(nul - start));
}

// v & (v - 1) clears the lowest set bit, which leaves nothing when there was only one: 8 & 7 is 0,
// but 12 & 11 is 8. Zero has no bit set and is excluded separately.
bool is_power_of_two(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Fills o.sections so that positions equal the file's section numbers, header 0 included. Links,
// symbols and groups can then index it directly.
void read_sections(ObjectFile& o, const Elf32_Ehdr& h) {
    const char* path = o.path.c_str();
    std::uint32_t count = h.e_shnum;
    std::uint32_t names_index = h.e_shstrndx;
    // An object without a section table leaves o.sections empty, and the loops in read_object,
    // which start at 1, then do nothing.
    if (h.e_shoff == 0) {
        if (count != 0) fail("%s: section count %u without a section table", path, count);
        return;
    }
    if (h.e_shentsize != sizeof(Elf32_Shdr))
        fail("%s: section header size %u, expected %zu", path, h.e_shentsize, sizeof(Elf32_Shdr));
    if (!inside(h.e_shoff, sizeof(Elf32_Shdr), o.bytes.size()))
        fail("%s: section table lies outside the file", path);
    // Extended numbering: the real count and name-table index sit in
    // section header 0.
    const Elf32_Shdr first = load_shdr(record_at<Elf32_Shdr>(o, h.e_shoff, "section header 0"));
    if (count == 0) count = first.sh_size;
    if (names_index == SHN_XINDEX) names_index = first.sh_link;
    // The product is taken in 64 bits, since a 32-bit count times 40 can exceed 32 bits.
    if (!inside(h.e_shoff, std::uint64_t{count} * sizeof(Elf32_Shdr), o.bytes.size()))
        fail("%s: section table of %u entries runs off the file", path, count);
    // This also refuses a count that is still 0, so sections[0] and sections[names_index] exist
    // below.
    if (names_index >= count)
        fail("%s: section name table index %u out of range", path, names_index);

    std::vector<Elf32_Shdr> headers;
    headers.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const Elf32_Shdr s = load_shdr(record_at<Elf32_Shdr>(
            o, h.e_shoff + std::uint64_t{i} * sizeof(Elf32_Shdr), "a section header"));
        // A NOBITS section takes no bytes in the file, so its offset and size say nothing about
        // the file. Header 0 is left out because its size field may hold the section count.
        if (s.sh_type != SHT_NOBITS && i != 0 && !inside(s.sh_offset, s.sh_size, o.bytes.size()))
            fail("%s: section %u lies outside the file", path, i);
        // ELF gives alignments 0 and 1 the same meaning, no constraint; storing 1 for both spares
        // later code the zero case.
        std::uint32_t align = s.sh_addralign == 0 ? 1 : s.sh_addralign;
        if (!is_power_of_two(align))
            fail("%s: section %u has alignment %u, not a power of two", path, i, s.sh_addralign);
        headers.push_back(s);
        // Names stay empty in this pass, because the section that holds them may come later in the
        // table.
        o.sections.push_back({"", s.sh_type, s.sh_flags, s.sh_size, align, s.sh_link, s.sh_info,
                              s.sh_entsize, s.sh_type == SHT_NOBITS ? 0 : s.sh_offset});
    }
    // With size 0, header 0 also cannot serve as a string table: table_string refuses every offset
    // in it.
    o.sections[0].size = 0;  // header 0 carries extended numbering, no content
    // The reference stays valid because o.sections no longer grows from here on.
    const ObjectSection& names = o.sections[names_index];
    if (names.type != SHT_STRTAB)
        fail("%s: section name table (section %u) is not a string table", path, names_index);
    for (std::uint32_t i = 1; i < count; ++i)
        o.sections[i].name = table_string(o, names, headers[i].sh_name, "section");
}

// Keeps every entry, the null symbol at index 0 included, so that symbol numbers in relocations
// and groups are positions in o.symbols.
void read_symbols(ObjectFile& o, std::uint32_t index) {
    const char* path = o.path.c_str();
    const ObjectSection& table = o.sections[index];
    if (table.entsize != sizeof(Elf32_Sym))
        fail("%s: symbol table entry size %u, expected %zu", path, table.entsize, sizeof(Elf32_Sym));
    if (table.size % sizeof(Elf32_Sym) != 0)
        fail("%s: symbol table size %u is not a multiple of %zu", path, table.size, sizeof(Elf32_Sym));
    // sh_link of a symbol table is the section number of the string table with its names.
    if (table.link >= o.sections.size() || o.sections[table.link].type != SHT_STRTAB)
        fail("%s: symbol table names no string table", path);
    const ObjectSection& names = o.sections[table.link];
    const std::uint32_t count = table.size / sizeof(Elf32_Sym);
    o.symbols.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const Elf32_Sym s = load_sym(record_at<Elf32_Sym>(
            o, table.file_offset + std::uint64_t{i} * sizeof(Elf32_Sym), "a symbol"));
        if (s.st_shndx == SHN_XINDEX)
            fail("%s: symbol %u uses an extended section index (not supported)", path, i);
        // Ordinary indices must exist. An undefined symbol has index 0 and passes, since header 0
        // is in o.sections.
        if (s.st_shndx >= o.sections.size() && s.st_shndx < SHN_LORESERVE)
            fail("%s: symbol %u names section %u, which does not exist", path, i, s.st_shndx);
        // Of the reserved indices only two are accepted: absolute symbols and common ones. Both
        // are stored unchanged in the symbol, so a user of it must tell them from real section
        // numbers before indexing.
        if (s.st_shndx >= SHN_LORESERVE && s.st_shndx != SHN_ABS && s.st_shndx != SHN_COMMON)
            fail("%s: symbol %u has the reserved section index 0x%x", path, i, s.st_shndx);
        // Symbol 0 has no name to look up, and an empty string table would make the lookup fail.
        std::string name = i == 0 ? std::string() : table_string(o, names, s.st_name, "symbol");
        // st_info packs the binding in the high four bits and the type in the low four: 0x12 is
        // binding 1 (global), type 2 (function).
        o.symbols.push_back({std::move(name), s.st_value, s.st_size,
                             static_cast<std::uint8_t>(ELF32_ST_BIND(s.st_info)),
                             static_cast<std::uint8_t>(ELF32_ST_TYPE(s.st_info)), s.st_shndx});
    }
}

// Reads one REL or RELA section into a list that records the section it patches, taken from
// sh_info, and the section it came from. Symbols must have been read already.
void read_relocations(ObjectFile& o, std::uint32_t index, std::uint32_t symtab_index) {
    const char* path = o.path.c_str();
    const ObjectSection& s = o.sections[index];
    const bool rela = s.type == SHT_RELA;
    const std::size_t entry = rela ? sizeof(Elf32_Rela) : sizeof(Elf32_Rel);
    if (s.entsize != entry)
        fail("%s: %s: entry size %u, expected %zu", path, s.name.c_str(), s.entsize, entry);
    if (s.size % entry != 0)
        fail("%s: %s: size %u is not a multiple of %zu", path, s.name.c_str(), s.size, entry);
    if (s.info == 0 || s.info >= o.sections.size())
        fail("%s: %s: patches section %u, which does not exist", path, s.name.c_str(), s.info);
    // Symbol numbers are looked up in o.symbols, which holds this one table, so a relocation
    // section tied to another table would name the wrong symbols.
    if (s.link != symtab_index)
        fail("%s: %s: does not use the symbol table", path, s.name.c_str());
    ObjectRelocList list{s.info, index, {}};
    const std::uint32_t count = s.size / static_cast<std::uint32_t>(entry);
    list.relocs.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = s.file_offset + std::uint64_t{i} * entry;
        Elf32_Rela e{};
        if (rela) {
            e = load_rela(record_at<Elf32_Rela>(o, at, "a relocation"));
        } else {
            const Elf32_Rel rel = load_rel(record_at<Elf32_Rel>(o, at, "a relocation"));
            // A REL entry has no addend field; by the ELF rules its addend sits in the bytes being
            // patched. The 0 here is a filler, and the `rela` flag stored with each relocation
            // tells the two cases apart.
            e = {rel.r_offset, rel.r_info, 0};
        }
        // r_info holds the symbol number above the low eight bits and the type in them: 0x502 is
        // symbol 5, type 2.
        const ObjectReloc r{e.r_offset, ELF32_R_TYPE(e.r_info), ELF32_R_SYM(e.r_info), e.r_addend,
                             rela};
        if (r.symbol >= o.symbols.size())
            fail("%s: %s: relocation %u names symbol %u, which does not exist", path,
                 s.name.c_str(), i, r.symbol);
        list.relocs.push_back(r);
    }
    o.relocations.push_back(std::move(list));
}

// Reads one section group: a flag word followed by the section numbers of its members. sh_info is
// the symbol whose label identifies the group.
void read_group(ObjectFile& o, std::uint32_t index, std::uint32_t symtab_index) {
    const char* path = o.path.c_str();
    const ObjectSection& s = o.sections[index];
    if (s.link != symtab_index)
        fail("%s: %s: group does not use the symbol table", path, s.name.c_str());
    if (s.size < 4 || s.size % 4 != 0)
        fail("%s: %s: group of %u bytes is not a flag word and section indices", path, s.name.c_str(), s.size);
    if (s.info >= o.symbols.size())
        fail("%s: %s: group names symbol %u, which does not exist", path, s.name.c_str(), s.info);
    const std::span<const std::uint8_t> words = section_bytes(o, index);
    // The label goes through symbol_label because the identifying symbol may be a section symbol,
    // which is then known by its section's name.
    ObjectGroup g{symbol_label(o, o.symbols[s.info]), (load_le32(words.data()) & GRP_COMDAT) != 0, {}};
    // Starts behind the flag word: a group of 12 bytes has two members, at 4 and 8.
    for (std::size_t at = 4; at < words.size(); at += 4) {
        const std::uint32_t member = load_le32(words.data() + at);
        if (member == 0 || member >= o.sections.size())
            fail("%s: %s: group holds section %u, which does not exist", path, s.name.c_str(), member);
        g.members.push_back(member);
    }
    o.groups.push_back(std::move(g));
}

}  // namespace

ObjectFile read_object(std::string path, std::vector<std::uint8_t> bytes) {
    ObjectFile o{std::move(path), std::move(bytes), {}, {}, {}, {}};
    const char* p = o.path.c_str();
    // record_at would refuse a short file too; this check comes first to give a plainer message.
    if (o.bytes.size() < sizeof(Elf32_Ehdr)) fail("%s: file too small for an ELF header", p);
    const Elf32_Ehdr h = load_ehdr(record_at<Elf32_Ehdr>(o, 0, "the ELF header"));
    if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0) fail("%s: not an ELF object", p);
    // Class and byte order are checked before the type and machine fields, so a 64-bit or
    // big-endian object is refused for that reason and not for a misread field.
    if (h.e_ident[EI_CLASS] != ELFCLASS32)
        fail("%s: not a 32-bit ELF object (assemble with --32, compile with -m32)", p);
    if (h.e_ident[EI_DATA] != ELFDATA2LSB) fail("%s: not a little-endian ELF object", p);
    if (h.e_type != ET_REL)
        fail("%s: not a relocatable object (ELF type %u); pack the object file, not a linked "
             "program",
             p, h.e_type);
    if (h.e_machine != EM_386) fail("%s: not an i386 object (machine %u)", p, h.e_machine);

    read_sections(o, h);
    // 0 stands for no symbol table, which is unambiguous because the search starts at section 1.
    // An object without one is accepted as long as it has no relocations or groups.
    std::uint32_t symtab = 0;
    for (std::uint32_t i = 1; i < o.sections.size(); ++i) {
        if (o.sections[i].type != SHT_SYMTAB) continue;
        if (symtab != 0) fail("%s: more than one symbol table", p);
        symtab = i;
    }
    // Has to run before the two loops below, which check symbol numbers against o.symbols and, for
    // groups, take a label from it.
    if (symtab != 0) read_symbols(o, symtab);
    for (std::uint32_t i = 1; i < o.sections.size(); ++i) {
        const ObjectSection& s = o.sections[i];
        if (s.type != SHT_REL && s.type != SHT_RELA) continue;
        if (symtab == 0) fail("%s: %s: relocations without a symbol table", p, s.name.c_str());
        read_relocations(o, i, symtab);
    }
    // A separate pass, although groups do not depend on relocations; each list keeps the order of
    // the section table.
    for (std::uint32_t i = 1; i < o.sections.size(); ++i) {
        if (o.sections[i].type != SHT_GROUP) continue;
        if (symtab == 0) fail("%s: %s: a group without a symbol table", p, o.sections[i].name.c_str());
        read_group(o, i, symtab);
    }
    return o;
}

// Gives a view into the object's buffer, not a copy, so it is valid only as long as that buffer.
// `index` must be below the section count.
std::span<const std::uint8_t> section_bytes(const ObjectFile& object, std::uint32_t index) {
    const ObjectSection& s = object.sections[index];
    // A NOBITS section can have a nonzero size and still gives an empty span, so its length has to
    // be taken from the section's `size`.
    if (s.type == SHT_NOBITS || index == 0) return {};
    return {object.bytes.data() + s.file_offset, s.size};
}

std::string symbol_label(const ObjectFile& object, const ObjectSymbol& symbol) {
    // Section symbols usually have an empty name in the file, so the section's name is used
    // instead. The bounds test keeps reserved indices from being used for the lookup.
    if (symbol.type == STT_SECTION && symbol.shndx < object.sections.size())
        return object.sections[symbol.shndx].name;
    return symbol.name;
}

}  // namespace pack
