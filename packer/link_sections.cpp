/*
 * Decides from a section's flags, type and name whether it is packed and in which region, and
 * words the place that a message names.
 */
#include "packer/link_sections.h"

#include <cstdio>

#include "packer/pack_exit.h"

namespace pack::linking {

bool starts_with(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

bool is_code_section(const ObjectSection& s) {
    return (s.flags & SHF_EXECINSTR) || starts_with(s.name, ".text");
}

Region classify(const ObjectFile& o, std::uint32_t index) {
    const ObjectSection& s = o.sections[index];
    // Clearing SHF_ALLOC is enough to drop a section, which is how later COMDAT copies disappear.
    if (index == 0 || (s.flags & SHF_ALLOC) == 0) return Region::none;
    if (s.name == ".eh_frame" || starts_with(s.name, ".note")) return Region::none;
    if (s.type == SHT_GROUP || s.type == SHT_SYMTAB_SHNDX) return Region::none;
    if (s.flags & SHF_TLS)
        fail("%s: %s: thread-local data is not supported", o.path.c_str(), s.name.c_str());
    if (is_code_section(s)) return Region::code;
    return Region::data;
}

std::string site(const ObjectFile& o, const ObjectSection& section, std::uint32_t offset) {
    // The longest text, "+0x" with eight digits and the end mark, takes 12 bytes.
    char buf[32];
    std::snprintf(buf, sizeof buf, "+0x%x", offset);
    return o.path + ": " + section.name + buf;
}

}  // namespace pack::linking
