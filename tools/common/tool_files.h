// The files of the text tools: the input read whole, the output and the
// listing written whole.
//
// Every failure here is reported on standard error with the file's name and
// ends the run with exit code 1. Outputs are written through t01_output: a
// write or close that fails (a full disk, the file-size limit) must not pass
// for success, and it leaves no cut file behind.
#pragma once

#include <cstddef>
#include <span>

#include "output/output_file.h"

namespace tools {

// Writes "fopen error: '%s'\n" with the name and ends with exit code 1.
[[noreturn]] void fopen_failed(const char* name);

// Reads the file whole into `buffer` and puts a NUL behind it; answers the
// number of bytes read. Ends the run when the file cannot be opened or
// read, or when it fills buffer.size() - 2 bytes ("too large infile").
std::size_t read_input(const char* name, std::span<char> buffer);

struct OutFile {
    output::OutputFile file;
    const char* name;  // as the user wrote it, for messages
};

// Opens the output; ends with "fopen error" when it cannot.
OutFile create_output(const char* name);

// Write and close; on failure: "fwrite error: '%s': %s\n" (or fclose,
// rename) with the name and the reason, nothing left behind, exit code 1.
void write_output(OutFile& file, const char* bytes, std::size_t n);
void close_output(OutFile& file);

}  // namespace tools
