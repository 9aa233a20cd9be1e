#include "packer/input_read.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/types.h>

#include "packer/pack_exit.h"

namespace pack {

void input_too_large(const char* path) { fail("%s: larger than %ld bytes", path, input_limit); }

std::vector<std::uint8_t> read_input(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) fail("%s: cannot open: %s", path.c_str(), std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    // Room for the whole file at once: growing the vector as the chunks
    // came in cost a third of packing 8 MiB at level 1 (measured 2026-12:
    // 115 against 80 ms), its copies and their fresh pages. The length is
    // an off_t, so that a file of 2 GiB or more is measured, not taken as
    // one without a length.
    if (fseeko(f, 0, SEEK_END) == 0) {
        const off_t n = ftello(f);
        if (n > input_limit) {
            std::fclose(f);
            input_too_large(path.c_str());
        }
        if (n > 0) bytes.reserve(static_cast<std::size_t>(n));
        std::rewind(f);
    }
    std::uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        bytes.insert(bytes.end(), buf, buf + n);
        if (bytes.size() > static_cast<std::size_t>(input_limit)) {
            std::fclose(f);
            input_too_large(path.c_str());
        }
    }
    bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) fail("%s: read error", path.c_str());
    return bytes;
}

}  // namespace pack
