#include "tool_files.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "tool_exit.h"

namespace tools {
namespace {

[[noreturn]] void output_failed(out_file& file, const char* what, int error) {
    std::fprintf(stderr, "%s error: '%s': %s\n", what, file.name, std::strerror(error));
    if (file.stream) std::fclose(file.stream);
    file.stream = nullptr;
    if (file.regular) ::unlink(file.name);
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

out_file create_output(const char* name, out_mode mode) {
    std::FILE* f = std::fopen(name, mode == out_mode::binary ? "wb" : "w");
    if (!f) fopen_failed(name);
    // Only a plain file is removed after a failed write: "out:/dev/full"
    // must not delete the device.
    struct stat st;
    bool regular = ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    return {f, name, regular};
}

void write_output(out_file& file, const char* bytes, std::size_t n) {
    if (n != 0 && std::fwrite(bytes, 1, n, file.stream) != n) output_failed(file, "fwrite", errno);
}

void close_output(out_file& file) {
    if (std::fflush(file.stream) != 0 || std::ferror(file.stream))
        output_failed(file, "fwrite", errno);
    int closed = std::fclose(file.stream);
    file.stream = nullptr;
    if (closed != 0) output_failed(file, "fclose", errno);
}

}  // namespace tools
