// How t01pack writes its files: whole or not at all (t01_output), with its
// own messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace pack {

// Refuses, before anything is written, an output that is the input file
// itself (also through a link): "OUTPUT: the output would overwrite the
// input 'INPUT'", status 1.
void check_output_is_not_input(const std::string& output, const std::string& input);

struct OutputBytes {
    std::string path;
    const std::uint8_t* bytes;
    std::size_t n;
};

// Writes each output's bytes and puts them in place together, in the order
// given: afterwards all are new or all are as they were. On failure "PATH:
// cannot create: ...", "PATH: write error: ..." or "PATH: cannot put the
// written file in place: ...", nothing left behind, status 1.
void write_output_files(std::span<const OutputBytes> outputs);

// One output on its own.
void write_output_file(const std::string& path, const std::uint8_t* bytes, std::size_t n);

}  // namespace pack
