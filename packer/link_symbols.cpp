/*
 * Settles which objects and which definitions a link uses. Archive members are added first, then
 * duplicate COMDAT groups are cut down, and only then can the table of globals be built, since the
 * extra copies would count as double strong definitions. The table stores indices into the object
 * list, so that list must keep its order afterwards. Names still without a definition are
 * collected and reported together.
 */
#include "packer/link_symbols.h"

#include <algorithm>
#include <unordered_set>

#include "packer/link_init_tables.h"
#include "packer/link_sections.h"
#include "packer/pack_exit.h"

namespace pack::linking {

namespace {

bool is_strong_definition(const ObjectSymbol& s) {
    return s.bind == STB_GLOBAL && s.shndx != SHN_UNDEF && s.shndx != SHN_COMMON;
}

}  // namespace

bool is_global(const ObjectSymbol& s) {
    return (s.bind == STB_GLOBAL || s.bind == STB_WEAK) && !s.name.empty() && s.type != STT_SECTION;
}

void take_members(std::vector<ObjectFile>& objects, const std::vector<Archive>& archives) {
    std::unordered_set<std::string> defined, wanted;
    auto note = [&](const ObjectFile& o) {
        // Symbol 0 is ELF's reserved null entry, so the walk starts at 1.
        for (std::uint32_t i = 1; i < o.symbols.size(); ++i) {
            const ObjectSymbol& s = o.symbols[i];
            if (!is_global(s)) continue;
            // A common symbol counts as defined here, so no member is taken to replace it.
            if (s.shndx != SHN_UNDEF) defined.insert(s.name);
            else if (s.bind == STB_GLOBAL) wanted.insert(s.name);  // a weak reference takes nothing
        }
    };
    for (const ObjectFile& o : objects) note(o);
    std::vector<std::vector<bool>> taken(archives.size());
    for (std::size_t a = 0; a < archives.size(); ++a) taken[a].assign(archives[a].members.size(), false);
    // Passes repeat until one takes nothing. If a member of the second archive needs one of the
    // first, the next pass finds it; each member is taken once at most, so the loop ends.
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

void drop_duplicate_groups(std::vector<ObjectFile>& objects) {
    std::unordered_set<std::string> kept;
    for (ObjectFile& o : objects) {
        for (const ObjectGroup& g : o.groups) {
            // The insert succeeds for the first group of a signature only, and that group is left
            // as it is.
            if (!g.comdat || kept.insert(g.signature).second) continue;
            for (std::uint32_t member : g.members) {
                // The section stays in the list, unallocated, so the section indices held by
                // symbols and relocations remain valid.
                o.sections[member].flags &= ~static_cast<std::uint32_t>(SHF_ALLOC);
                for (ObjectSymbol& s : o.symbols)
                    if (s.shndx == member && is_global(s)) s.shndx = SHN_UNDEF;
            }
        }
    }
}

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
                // In a common symbol the value field holds the alignment, with 0 read as 1. The
                // mask test accepts 16 (16 & 15 is 0) and refuses 12 (12 & 11 is 8).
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
                // The entry keeps pointing at the first common and only grows: size 4 with
                // alignment 4, then size 16 with alignment 1, gives 16 and 4.
                old.common_size = std::max(old.common_size, d.common_size);
                old.common_align = std::max(old.common_align, d.common_align);
            } else if (is_strong_definition(s) || (s.shndx == SHN_COMMON && os.bind == STB_WEAK)) {
                // The whole entry is replaced, so a strong definition also discards the size and
                // alignment gathered from commons.
                old = d;
            }
        }
    }
    return table;
}

void refuse_undefined(const std::vector<ObjectFile>& objects, const SymbolTable& globals) {
    struct Missing {
        std::string name;
        std::string at;
    };
    std::vector<Missing> missing;
    for (const ObjectFile& o : objects) {
        std::unordered_set<std::string> named;
        for (const ObjectRelocList& list : o.relocations) {
            // A section that is not packed may refer to undefined names, since its relocations do
            // not matter.
            if (classify(o, list.target) == Region::none) continue;
            for (const ObjectReloc& r : list.relocs) {
                const ObjectSymbol& s = o.symbols[r.symbol];
                if (r.type == R_386_NONE || r.symbol == 0 || s.shndx != SHN_UNDEF) continue;
                if (is_global(s) && (globals.contains(s.name) || s.bind == STB_WEAK || names_the_got(s, globals) ||
                                      is_table_bound(s.name)))
                    continue;
                // The set is fresh for each object, so a name is listed once per object, at its
                // first reference.
                if (named.insert(s.name).second)
                    missing.push_back({s.name, site(o, o.sections[list.target], r.offset)});
            }
        }
    }
    if (missing.empty()) return;
    // A stable sort keeps the objects' order among entries of the same name.
    std::stable_sort(missing.begin(), missing.end(),
                     [](const Missing& a, const Missing& b) { return a.name < b.name; });
    // The last entry is held back for `fail`, which ends the run after the others are reported.
    for (std::size_t i = 0; i + 1 < missing.size(); ++i)
        report_fault("%s: undefined symbol '%s'", missing[i].at.c_str(), missing[i].name.c_str());
    fail("%s: undefined symbol '%s'", missing.back().at.c_str(), missing.back().name.c_str());
}

SymbolRef definition_of(const std::vector<ObjectFile>& objects, const SymbolTable& globals, std::uint32_t oi,
                        std::uint32_t index) {
    const ObjectSymbol& s = objects[oi].symbols[index];
    // A global name missing from the table falls through and stands for itself, as a local symbol
    // does.
    if (index != 0 && is_global(s))
        if (auto d = globals.find(s.name); d != globals.end()) return {d->second.object, d->second.symbol};
    return {oi, index};
}

bool names_the_got(const ObjectSymbol& s, const SymbolTable& globals) {
    return s.shndx == SHN_UNDEF && is_global(s) && s.name == got_symbol && !globals.contains(s.name);
}

}  // namespace pack::linking
