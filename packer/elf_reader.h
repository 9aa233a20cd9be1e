// Reading an ELF32 i386 relocatable object (what `as --32` and `gcc -m32 -c`
// write) into sections, symbols and relocations.
//
// The reader only takes the object apart; what goes where in an image is
// decided by the linker step (link.h). Every field it uses is checked
// against the file's size where it is read: section contents, the section
// and symbol tables and every name must lie inside the file, every index
// must name an entry that exists. A fault ends through `fail` with the
// file's name and what is wrong.
//
// The format's records and constants are the system's <elf.h> (`Elf32_Shdr`,
// `SHT_*`, `R_386_*`, ...); the records are read field by field at their
// `offsetof`, little-endian, never by casting the file's bytes.
#pragma once

#include <cstdint>
#include <elf.h>
#include <span>
#include <string>
#include <vector>

namespace pack {

struct ObjectSection {
    std::string name;
    std::uint32_t type;
    std::uint32_t flags;
    std::uint32_t size;          // bytes (NOBITS: bytes it occupies in memory)
    std::uint32_t align;         // 1 or a power of two
    std::uint32_t link;
    std::uint32_t info;
    std::uint32_t entsize;
    std::uint32_t file_offset;   // where its bytes start in the file (not NOBITS)
};

struct ObjectSymbol {
    std::string name;
    std::uint32_t value;  // offset in its section (COMMON: its alignment)
    std::uint32_t size;
    std::uint8_t bind;
    std::uint8_t type;
    std::uint16_t shndx;  // section index, or SHN_UNDEF / SHN_ABS / SHN_COMMON
};

struct ObjectReloc {
    std::uint32_t offset;  // of the patched field, in the target section
    std::uint32_t type;    // R_386_*
    std::uint32_t symbol;  // index into `symbols` (0: none)
    std::int32_t addend;   // RELA only; REL keeps it in the field
    bool explicit_addend;
};

struct ObjectRelocList {
    std::uint32_t target;  // the section the relocations patch
    std::uint32_t source;  // the relocation section itself
    std::vector<ObjectReloc> relocs;
};

// A section group (SHT_GROUP): sections that stay or go together. Of the
// COMDAT groups of one signature in a program, one copy counts.
struct ObjectGroup {
    std::string signature;  // the name of the symbol the group names
    bool comdat;
    std::vector<std::uint32_t> members;  // section indices
};

struct ObjectFile {
    std::string path;                 // for messages
    std::vector<std::uint8_t> bytes;  // the whole file
    std::vector<ObjectSection> sections;
    std::vector<ObjectSymbol> symbols;
    std::vector<ObjectRelocList> relocations;
    std::vector<ObjectGroup> groups;
};

// Takes the object in `bytes` apart; `path` names it in messages.
ObjectFile read_object(std::string path, std::vector<std::uint8_t> bytes);

// The bytes of a section that has them (empty for NOBITS).
std::span<const std::uint8_t> section_bytes(const ObjectFile& object, std::uint32_t index);

// A symbol's name for messages: its own, or its section's for a section
// symbol.
std::string symbol_label(const ObjectFile& object, const ObjectSymbol& symbol);

}  // namespace pack
