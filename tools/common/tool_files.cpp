#include "tools/common/tool_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/common/tool_exit.h"

namespace tools {
namespace {

[[noreturn]] void output_failed(const OutFile& file) {
    const char* what = file.file.failed == output::OutputStep::close    ? "fclose"
                       : file.file.failed == output::OutputStep::rename ? "rename"
                                                                        : "fwrite";
    std::fprintf(stderr, "%s error: '%s': %s\n", what, file.name, std::strerror(file.file.error));
    tool_exit(1);
}

}  // namespace

void fopen_failed(const char* name) {
    std::fprintf(stderr, "fopen error: '%s'\n", name);
    tool_exit(1);
}

std::size_t read_input(const char* name, std::span<char> buffer) {
    std::FILE* f = std::fopen(name, "rb");
    if (!f) fopen_failed(name);
    // A file that fills the buffer up to its last two bytes counts as too
    // large whatever follows, so the largest input is buffer.size() - 3.
    std::size_t limit = buffer.size() - 2;
    std::size_t n = std::fread(buffer.data(), 1, limit, f);
    bool failed = std::ferror(f) != 0;
    int error = errno;
    std::fclose(f);
    if (n == limit) {
        std::fprintf(stderr, "too large infile: '%s'\n", name);
        tool_exit(1);
    }
    // Without this a folder or an unreadable device would pass for an
    // empty input and give an empty output file.
    if (failed) {
        std::fprintf(stderr, "fread error: '%s': %s\n", name, std::strerror(error));
        tool_exit(1);
    }
    buffer[n] = '\0';
    return n;
}

OutFile create_output(const char* name) {
    OutFile file{{}, name};
    if (!output::output_open(file.file, name)) fopen_failed(name);
    return file;
}

void write_output(OutFile& file, const char* bytes, std::size_t n) {
    if (!output::output_write(file.file, bytes, n)) output_failed(file);
}

void close_output(OutFile& file) {
    if (!output::output_commit(file.file)) output_failed(file);
}

}  // namespace tools
