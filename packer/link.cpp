#include "packer/link.h"

#include <algorithm>
#include <unistd.h>

#include "packer/link_got.h"
#include "packer/link_layout.h"
#include "packer/link_relocate.h"
#include "packer/link_resolve.h"
#include "packer/link_symbols.h"
#include "packer/pack_exit.h"

namespace pack {

using namespace linking;

namespace {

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

// A path from the current folder made absolute; "lib.a(member.o)" keeps
// its member behind the archive's path.
std::string absolute_path(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) return path;
    return std::string(here) + "/" + path;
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
        for (const ObjectRelocList& list : objects[oi].relocations) settle_relocations(prog, oi, list, out);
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
