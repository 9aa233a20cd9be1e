/*
 * Turns a symbol reference into a region and an offset, trying a global name first among the
 * objects' definitions, then as the packer's own table or a table bound, then as a weak reference,
 * before the symbol's own entry is used.
 */
#include "packer/link_resolve.h"

#include "packer/pack_exit.h"

namespace pack::linking {

namespace {

// The place of a symbol that is defined where it stands.
Target defined_at(const Program& p, std::uint32_t oi, std::uint32_t index, const std::string& at) {
    const ObjectFile& o = p.objects[oi];
    const ObjectSymbol& s = o.symbols[index];
    if (s.shndx == SHN_ABS) return {Region::absolute, s.value};
    // A common symbol has no section: a global one shares the place of its name, a local one has
    // its own by object and index.
    if (s.shndx == SHN_COMMON)
        return {Region::data, is_global(s) ? p.layout.commons.at(s.name) : p.layout.local_commons[oi][index]};
    const Placement& place = p.layout.sections[oi][s.shndx];
    if (place.where == Region::none)
        fail("%s: refers to '%s' in %s, a section that is not packed", at.c_str(),
             symbol_label(o, s).c_str(), o.sections[s.shndx].name.c_str());
    // The value counts from the section's start: 0x10 in a section placed at 0x200 gives 0x210.
    return {place.where, place.offset + s.value};
}

}  // namespace

Target resolve(const Program& p, std::uint32_t oi, std::uint32_t index, const std::string& at) {
    if (index == 0) return {Region::absolute, 0};
    const ObjectSymbol& s = p.objects[oi].symbols[index];
    if (is_global(s)) {
        // Looking up the name first lets a weak or common symbol here yield to the definition that
        // won in another object.
        auto d = p.globals.find(s.name);
        if (d != p.globals.end()) return defined_at(p, d->second.object, d->second.symbol, at);
        if (names_the_got(s, p.globals)) return {Region::code, p.layout.got};
        if (auto b = p.layout.table_bounds.find(s.name); b != p.layout.table_bounds.end())
            return {Region::data, b->second};
        // An undefined weak reference is the address 0, as a C program
        // that tests `&symbol` expects.
        if (s.bind == STB_WEAK) return {Region::absolute, 0};
    }
    if (s.shndx == SHN_UNDEF) fail("%s: undefined symbol '%s'", at.c_str(), s.name.c_str());
    return defined_at(p, oi, index, at);
}

}  // namespace pack::linking
