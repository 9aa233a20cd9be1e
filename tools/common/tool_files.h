// The files of the text tools: the input read whole, the output and the
// listing written whole.
//
// Every failure here is reported on standard error with the file's name and
// ends the run with exit code 1. A write or close that fails (a full disk)
// must not pass for success: the partial file is removed, so that only a
// complete output file ever remains.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>

namespace tools {

// Writes "fopen error: '%s'\n" with the name and ends with exit code 1.
[[noreturn]] void fopen_failed(const char* name);

// Reads the file whole into `buffer` and puts a NUL behind it; answers the
// number of bytes read. Ends the run when the file cannot be opened or
// read, or when it fills buffer.size() - 2 bytes ("too large infile").
std::size_t read_input(const char* name, std::span<char> buffer);

enum class out_mode { binary, text };

struct out_file {
    std::FILE* stream;
    const char* name;
    bool regular;  // a plain file, which may be removed when writing fails
};

// Creates (or truncates) the file; ends with "fopen error" when it cannot.
out_file create_output(const char* name, out_mode mode);

// Write and close; on failure: a message naming the file, the partial file
// removed, exit code 1. close_output also catches the errors of writes
// made with fprintf on file.stream.
void write_output(out_file& file, const char* bytes, std::size_t n);
void close_output(out_file& file);

}  // namespace tools
