// Linking relocatable objects, and the archive members they need, into one
// program as the runtime will hold it, and resolving their relocations.
//
// The runtime places an image's code at the start of its code area and its
// data at the start of its data region, each at an address only known when
// it runs. So the packer lays the objects out in two regions, each counted
// from 0: every executable section (.text and .text.*) of every object, in
// order, goes into the code, every other allocated section into the data
// (initialised data first, then .bss and common symbols, so the zeros come
// last), each at its own alignment. .eh_frame, .note* and everything not
// allocated (.comment, debug information, the tables themselves) are
// dropped.
//
// Global names are resolved across the objects: a definition is used by
// every object, two strong definitions of one name are refused, a strong
// one wins over a weak one or a common symbol, commons of one name become
// one (the largest), and an undefined weak reference is 0. An archive
// member is taken when it defines a name that a taken object needs and no
// object defines; the archives are searched again until nothing more is
// taken, so their order does not matter. Of the COMDAT groups of one
// signature the first copy counts. A name that is referred to and that
// nothing defines is reported with all the others, then the link fails.
//
// Position-independent code reaches its data relative to a global offset
// table. The packer builds one when a relocation asks for it: behind the
// code, in the code area, one word per symbol an entry is asked for
// (holding its address, a relocated word), followed by the read-only
// sections that R_386_GOTOFF reaches. Every distance such code measures
// from the table then lies within the code, which moves as one piece.
//
// Then each relocation is settled:
//   - an absolute 32-bit word (R_386_32) against code or data keeps the
//     target's offset in its region, and a relocation of base kind 0 (code)
//     or 1 (data) tells the loader to add that region's address;
//   - a PC-relative field in the code (R_386_PC32, R_386_PLT32, R_386_PC16,
//     R_386_PC8) against code is resolved here: code moves as one piece;
//   - against an absolute symbol, an absolute field is resolved here;
//   - R_386_GOTPC in the code, R_386_GOTOFF to the code area and
//     R_386_GOT32 (an entry's distance from the table) are resolved here;
//     R_386_GOT32X in an instruction without a base register is the
//     entry's address, a relocated word.
// Everything else cannot be expressed in an image and is refused: a
// PC-relative reference between code and data (their distance is unknown),
// a distance between the table and the data region (R_386_GOTOFF to
// writable data or an absolute address, R_386_GOTPC in data), any TLS
// relocation (thread-local code), an absolute 8- or 16-bit field against
// code or data, a data word that the loader cannot patch because it is not
// at a multiple of 4 in the data region, two relocated words that share
// bytes, and relocation types we do not know.
//
// `link_objects` runs the passes in this order, each in a file of its own:
// the names (link_symbols.h: archive members, COMDAT groups, the global
// definitions, the undefined names), the offset table's plan (link_got.h),
// the layout (link_layout.h, with the constructor tables of
// link_init_tables.h), then the relocations (link_relocate.h, through
// link_resolve.h) and the table's entries; last the entry and the map's
// places.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packer/archive_reader.h"
#include "packer/elf_reader.h"

namespace pack {

inline constexpr std::uint8_t base_code = 0;  // relocation base kind: the code area
inline constexpr std::uint8_t base_data = 1;  // relocation base kind: the data region

struct RelocatedWord {
    std::uint32_t offset;  // byte offset of the word in its region
    std::uint8_t base;     // base_code or base_data
};

// Where the linker put a section or a symbol: its region and its offset
// there. `code` false means the data region.
struct PlacedName {
    std::string name;
    std::string section;   // for a symbol, the section it is defined in
    bool code;
    std::uint32_t offset;  // in the code block or the data region
};

struct LinkedProgram {
    std::vector<std::uint8_t> code;  // as it runs, less the bases of relocated words
    std::vector<std::uint8_t> data;
    std::vector<RelocatedWord> code_relocs;  // words in the code
    std::vector<RelocatedWord> data_relocs;  // words in the data (offsets multiples of 4)
    std::uint32_t entry;                      // offset in the code
    std::string entry_name;                   // the symbol it came from, or empty
    std::vector<PlacedName> sections;         // every packed section, in object order
    std::vector<PlacedName> symbols;          // every named symbol placed in code or data
};

struct LinkOptions {
    std::string entry_symbol = "_start";
    bool entry_given = false;  // the user named it: it must exist
};

LinkedProgram link_objects(std::vector<ObjectFile> objects, const std::vector<Archive>& archives,
                           const LinkOptions& options);

// One object alone.
LinkedProgram link_object(const ObjectFile& object, const LinkOptions& options);

}  // namespace pack
