/*
 * Turns each relocation into final bytes in the output regions. For every entry the addend is
 * read, the symbol resolved to a region and offset, and the value written back over the field;
 * words that still need a region's address are also recorded for the loader. The section contents
 * must be in the output before this runs, because an implicit addend is read from the very bytes
 * that are then overwritten, so a list can be settled only once. Fields measured from the offset
 * table are handed to settle_got_relative.
 */
#include "packer/link_relocate.h"

#include "format/byte_order.h"
#include "packer/link_got.h"
#include "packer/pack_exit.h"

namespace pack::linking {

using t01::load_le16;
using t01::load_le32;
using t01::store_le16;
using t01::store_le32;

namespace {

// Also names types that are refused, so that the message can say which one it met. Null means an
// unknown type, which is reported by number; every type accepted by settle_relocations has a name
// here.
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

// The two blocks of thread-local types. The second block runs on to
// R_386_IRELATIVE and takes R_386_SIZE32 on the way: both are refused with
// the thread-local ones.
bool is_tls(std::uint32_t type) {
    // Two ranges are needed because the 8- and 16-bit types are numbered between the blocks.
    return (type >= R_386_TLS_TPOFF && type <= R_386_TLS_LDM) ||
           (type >= R_386_TLS_GD_32 && type <= R_386_IRELATIVE);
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

// Sign-extends, since implicit addends are often negative: the bytes fc ff ff ff read as -4.
std::int64_t load_field(const std::uint8_t* p, unsigned width) {
    if (width == 4) return static_cast<std::int32_t>(load_le32(p));
    if (width == 2) return static_cast<std::int16_t>(load_le16(p));
    return static_cast<std::int8_t>(p[0]);
}

// Keeps the low bytes only, so narrow values must pass `fits` first; 32-bit ones wrap modulo 2^32
// as addresses do.
void store_field(std::uint8_t* p, unsigned width, std::int64_t v) {
    if (width == 4) store_le32(p, static_cast<std::uint32_t>(v));
    else if (width == 2) store_le16(p, static_cast<std::uint16_t>(v));
    else p[0] = static_cast<std::uint8_t>(v);
}

// Whether v fits a field of `width` bytes as a signed or an unsigned value.
bool fits(std::int64_t v, unsigned width, bool pc_relative) {
    const std::int64_t bits = 8 * width;
    const std::int64_t low = -(std::int64_t{1} << (bits - 1));
    // For one byte, a PC-relative distance may be -128 to 127, an absolute value -128 to 255.
    const std::int64_t high = pc_relative ? (std::int64_t{1} << (bits - 1)) - 1
                                          : (std::int64_t{1} << bits) - 1;
    return v >= low && v <= high;
}

}  // namespace

void settle_relocations(const Program& prog, std::uint32_t oi, const ObjectRelocList& list, LinkedProgram& out) {
    const ObjectFile& o = prog.objects[oi];
    const Placement& where = prog.layout.sections[oi][list.target];
    if (where.where == Region::none) return;  // relocations of a dropped section
    const ObjectSection& section = o.sections[list.target];
    if (section.type == SHT_NOBITS)
        fail("%s: %s: relocations in a section without contents", o.path.c_str(),
             o.sections[list.source].name.c_str());
    const bool in_code = where.where == Region::code;
    // The region that holds the field picks the bytes and the list; the target's region later
    // picks the base kind.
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
            // Relies on `fail` not returning, as do the checks below, which go on as if their
            // condition were false.
            if (name) fail("%s: relocation %s is not supported", at.c_str(), name);
            fail("%s: relocation type %u is not supported", at.c_str(), r.type);
        }
        const unsigned width = field_width(r.type);
        // Added in 64 bits, since an offset such as 0xfffffffe plus 4 would wrap to 2 and pass.
        if (std::uint64_t{r.offset} + width > section.size)
            fail("%s: %s field runs off the section", at.c_str(), name);

        const std::uint32_t field = where.offset + r.offset;  // in its region
        std::uint8_t* p = bytes.data() + field;
        // Without an explicit addend the field's own bytes hold it, so it must be read before
        // anything is stored there.
        const std::int64_t addend = r.explicit_addend ? r.addend : load_field(p, width);
        // Comes after the bounds check, as settle_got_relative writes four bytes without one of
        // its own.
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
            // Field 0x11, addend -4 and target 0x40 give 0x2b; the processor adds that to the next
            // instruction's offset, 0x15, and arrives at 0x40.
            const std::int64_t v = std::int64_t{t.value} + addend - field;
            if (width < 4 && !fits(v, width, true))
                fail("%s: %s to %s out of range", at.c_str(), name, label.c_str());
            store_field(p, width, v);
            continue;
        }
        const std::int64_t v = std::int64_t{t.value} + addend;
        // An absolute target does not move with either region, so the value is complete and needs
        // no work at load time. This is also the one case where narrow absolute fields can be
        // settled.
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
        // The offset in the region counts, not the one in the section: a section placed at 0x20
        // with a field at 6 gives 0x26, which is refused.
        if (!in_code && field % 4 != 0)
            fail("%s: relocated word for %s lies at data offset 0x%x, not a multiple "
                 "of 4 (the loader patches data by whole words)",
                 at.c_str(), label.c_str(), field);
        // Stores the offset in the target's region, to which the loader adds that region's
        // address. A pointer to a function kept in data is thus listed in data_relocs with
        // base_code.
        store_field(p, 4, v);
        relocs.push_back({field, t.where == Region::code ? base_code : base_data});
    }
}

// Compares neighbours only, so `words` must be sorted by offset; settle_relocations appends in
// relocation order and does not sort. Offsets 8 and 10 are refused, as is the same offset twice,
// while 8 and 12 pass.
void refuse_overlaps(const ObjectFile& o, const std::vector<RelocatedWord>& words, const char* region) {
    for (std::size_t i = 1; i < words.size(); ++i)
        if (words[i].offset < words[i - 1].offset + 4)
            fail("%s: relocated words at %s offsets 0x%x and 0x%x overlap", o.path.c_str(), region,
                 words[i - 1].offset, words[i].offset);
}

}  // namespace pack::linking
