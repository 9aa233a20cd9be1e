// How t01pack writes a file: whole or not at all (t01_output), with its own
// messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pack {

// Refuses, before anything is written, an output that is the input file
// itself (also through a link): "OUTPUT: the output would overwrite the
// input 'INPUT'", status 1.
void check_output_is_not_input(const std::string& output, const std::string& input);

// Writes bytes[0..n) to `path`; on failure "PATH: cannot create: ..." or
// "PATH: write error: ...", nothing left behind, status 1.
void write_output_file(const std::string& path, const std::uint8_t* bytes, std::size_t n);

}  // namespace pack
