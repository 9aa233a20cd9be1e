// How t01pack reads a file: whole, up to one limit for every input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pack {

// Every input (object, archive, image, container, --data file) is read
// whole; nothing that fits the runtime comes near this.
inline constexpr long input_limit = 64L << 20;

// "PATH: larger than 67108864 bytes", status 1.
[[noreturn]] void input_too_large(const char* path);

// The bytes of `path`; fails with "PATH: cannot open: ...", the limit's
// message (before anything is read for a file whose length can be taken,
// a pipe once that much has come) or "PATH: read error".
std::vector<std::uint8_t> read_input(const std::string& path);

}  // namespace pack
