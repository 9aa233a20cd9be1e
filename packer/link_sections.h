// What the linker makes of each section of an object: code, data, or
// nothing at all; and how a message names a place in one.
#pragma once

#include <cstdint>
#include <string>

#include "packer/elf_reader.h"

namespace pack::linking {

// Where a section or a symbol goes: `none` for a section that is not
// packed, `absolute` for a symbol's value that no region moves.
enum class Region : std::uint8_t { none, code, data, absolute };

bool starts_with(const std::string& s, const char* prefix);

bool is_code_section(const ObjectSection& s);

// Every executable section (.text and .text.*) is code, every other
// allocated one data; .eh_frame, .note*, groups and everything not
// allocated are not packed. Thread-local data is refused.
Region classify(const ObjectFile& o, std::uint32_t index);

// Where a message about a field points: "file: section+0xoffset".
std::string site(const ObjectFile& o, const ObjectSection& section, std::uint32_t offset);

}  // namespace pack::linking
