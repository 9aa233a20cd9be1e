// Reading an ELF32 i386 relocatable object (what `as --32` and `gcc -m32 -c`
// write) into sections, symbols and relocations.
//
// The reader only takes the object apart; what goes where in an image is
// decided by the linker step (link.h). Every field it uses is checked
// against the file's size where it is read: section contents, the section
// and symbol tables and every name must lie inside the file, every index
// must name an entry that exists. A fault ends through `fail` with the
// file's name and what is wrong.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pack {

// ELF constants we use, with the format's names.
inline constexpr std::uint16_t et_rel = 1;
inline constexpr std::uint16_t em_386 = 3;
inline constexpr std::uint32_t sht_progbits = 1;
inline constexpr std::uint32_t sht_symtab = 2;
inline constexpr std::uint32_t sht_strtab = 3;
inline constexpr std::uint32_t sht_rela = 4;
inline constexpr std::uint32_t sht_nobits = 8;
inline constexpr std::uint32_t sht_rel = 9;
inline constexpr std::uint32_t sht_group = 17;
inline constexpr std::uint32_t sht_symtab_shndx = 18;
inline constexpr std::uint32_t shf_write = 0x1;
inline constexpr std::uint32_t shf_alloc = 0x2;
inline constexpr std::uint32_t shf_execinstr = 0x4;
inline constexpr std::uint32_t shf_tls = 0x400;
inline constexpr std::uint16_t shn_undef = 0;
inline constexpr std::uint16_t shn_loreserve = 0xff00;
inline constexpr std::uint16_t shn_abs = 0xfff1;
inline constexpr std::uint16_t shn_common = 0xfff2;
inline constexpr std::uint16_t shn_xindex = 0xffff;
inline constexpr std::uint8_t stb_local = 0;
inline constexpr std::uint8_t stt_section = 3;

struct object_section {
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

struct object_symbol {
    std::string name;
    std::uint32_t value;  // offset in its section (COMMON: its alignment)
    std::uint32_t size;
    std::uint8_t bind;
    std::uint8_t type;
    std::uint16_t shndx;  // section index, or shn_undef / shn_abs / shn_common
};

struct object_reloc {
    std::uint32_t offset;  // of the patched field, in the target section
    std::uint32_t type;    // R_386_*
    std::uint32_t symbol;  // index into `symbols` (0: none)
    std::int32_t addend;   // RELA only; REL keeps it in the field
    bool explicit_addend;
};

struct object_reloc_list {
    std::uint32_t target;  // the section the relocations patch
    std::uint32_t source;  // the relocation section itself
    std::vector<object_reloc> relocs;
};

struct object_file {
    std::string path;                 // for messages
    std::vector<std::uint8_t> bytes;  // the whole file
    std::vector<object_section> sections;
    std::vector<object_symbol> symbols;
    std::vector<object_reloc_list> relocations;
};

// Takes the object in `bytes` apart; `path` names it in messages.
object_file read_object(std::string path, std::vector<std::uint8_t> bytes);

// The bytes of a section that has them (empty for NOBITS).
std::span<const std::uint8_t> section_bytes(const object_file& object, std::uint32_t index);

// A symbol's name for messages: its own, or its section's for a section
// symbol.
std::string symbol_label(const object_file& object, const object_symbol& symbol);

}  // namespace pack
