/*
 * Works in three steps around the layout. Planning scans the relocations of the packed sections
 * and decides whether a table exists, which definitions get an entry and which read-only sections
 * move beside it; the layout reserves room from that plan. Settling then writes each field
 * measured from the table, finding entries by the slot numbers of the plan, and filling writes the
 * entries themselves. The slot order must stay as planned, since fields and entries both compute a
 * place as the table's offset plus 4 times the slot.
 */
#include "packer/link_got.h"

#include <cstdio>

#include "format/byte_order.h"
#include "packer/link_resolve.h"
#include "packer/link_sections.h"
#include "packer/pack_exit.h"

namespace pack::linking {

using t01::store_le32;

namespace {

// Where a symbol is defined, for a message: its section's name.
std::string defining_section(const Program& p, std::uint32_t oi, std::uint32_t index) {
    // The section index belongs to the object that holds the definition, so the name is looked up
    // there and not in the referring object `oi`.
    const auto [object, symbol] = definition_of(p.objects, p.globals, oi, index);
    const ObjectFile& o = p.objects[object];
    const std::uint16_t shndx = o.symbols[symbol].shndx;
    // SHN_COMMON is a reserved index and no real section, so it is answered first; the bounds
    // check below catches other reserved ones such as SHN_ABS.
    if (shndx == SHN_COMMON) return "COMMON";
    return shndx < o.sections.size() ? o.sections[shndx].name : std::string("no section");
}

// What a reference through a section symbol means, for a message: the
// name of a symbol at that place of the section, else the place itself.
std::string place_label(const ObjectFile& o, const ObjectSymbol& section_symbol, std::int64_t addend) {
    // In a relocatable object a symbol's value is its offset in its section, so section symbol
    // plus addend 0x20 matches the symbol of value 0x20. A negative addend matches none and falls
    // through to the plain offset.
    for (const ObjectSymbol& s : o.symbols)
        if (s.shndx == section_symbol.shndx && s.type != STT_SECTION && !s.name.empty() && s.value == addend)
            return "'" + s.name + "' in " + symbol_label(o, section_symbol);
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%llx", static_cast<unsigned long long>(addend));
    return symbol_label(o, section_symbol) + offset;
}

}  // namespace

bool is_got(std::uint32_t type) {
    return type == R_386_GOT32 || type == R_386_GOTOFF || type == R_386_GOTPC ||
           type == R_386_GOT32X;
}

GotPlan plan_got(const std::vector<ObjectFile>& objects, const SymbolTable& globals) {
    GotPlan plan;
    plan.beside.resize(objects.size());
    for (std::uint32_t oi = 0; oi < objects.size(); ++oi) {
        const ObjectFile& o = objects[oi];
        plan.beside[oi].assign(o.sections.size(), false);
        for (const ObjectRelocList& list : o.relocations) {
            // A dropped section's relocations are never settled, so they must not claim a table or
            // an entry.
            if (classify(o, list.target) == Region::none) continue;
            for (const ObjectReloc& r : list.relocs) {
                // A reference to the table by its own name needs the table to exist whatever the
                // relocation type, but claims no entry by itself.
                if (!is_got(r.type) && !names_the_got(o.symbols[r.symbol], globals)) continue;
                plan.needed = true;
                const SymbolRef d = definition_of(objects, globals, oi, r.symbol);
                if (r.type == R_386_GOT32 || r.type == R_386_GOT32X) {
                    // The index is the entry count before the push, so `slots` and `entries`
                    // agree: references to A, B, A give A slot 0, B slot 1 and two entries.
                    if (plan.slots.try_emplace(d, static_cast<std::uint32_t>(plan.entries.size())).second)
                        plan.entries.push_back(d);
                } else if (r.type == R_386_GOTOFF) {
                    const ObjectFile& owner = objects[d.first];
                    const std::uint16_t shndx = owner.symbols[d.second].shndx;
                    // Code already lies in the code area, and undefined or reserved indexes have
                    // no section to move. The layout leaves flagged sections out of the data.
                    if (shndx != SHN_UNDEF && shndx < owner.sections.size() &&
                        classify(owner, shndx) == Region::data && (owner.sections[shndx].flags & SHF_WRITE) == 0)
                        plan.beside[d.first][shndx] = true;
                }
            }
        }
    }
    return plan;
}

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
        // Both ends are in the code, so its unknown address cancels out. With the table at 0x200,
        // the field at 0x12 and addend 2 the result is 0x1f0; added to a register holding the
        // address of 0x10, it gives the table.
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
        // A target before the table gives a negative distance, stored modulo 2^32: target 0x40 and
        // table 0x200 give 0xfffffe40.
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
    // `at` throws for a missing key; plan_got made a slot for each such reference in a packed
    // section, under the same definition_of key.
    const std::uint32_t slot = prog.got.slots.at(definition_of(prog.objects, prog.globals, oi, r.symbol));
    const std::int64_t entry = got + 4 * std::int64_t{slot};
    // The mask drops the register bits of ModRM: 0x0d gives 0x05, no base, while 0x8b gives 0x83,
    // a base register. The offset test keeps p[-1] inside the section.
    if (r.type == R_386_GOT32X && is_code_section(section) && r.offset > 0 && (p[-1] & 0xc7) == 0x05) {
        store_le32(p, static_cast<std::uint32_t>(entry + addend));
        out.code_relocs.push_back({field, base_code});
        return;
    }
    store_le32(p, static_cast<std::uint32_t>(entry - got + addend));
}

void fill_got(const Program& p, LinkedProgram& out) {
    for (std::uint32_t k = 0; k < p.got.entries.size(); ++k) {
        const auto [oi, index] = p.got.entries[k];
        const std::uint32_t at = p.layout.got + 4 * k;
        // An entry may serve many references, so a message can only name the defining object's
        // file.
        const Target t = resolve(p, oi, index, p.objects[oi].path);
        store_le32(out.code.data() + at, t.value);
        // An absolute value is final; anything else is an offset that still needs its region's
        // address.
        if (t.where != Region::absolute)
            out.code_relocs.push_back({at, t.where == Region::code ? base_code : base_data});
    }
}

}  // namespace pack::linking
