#include "listing.h"

#include <cstdio>

#include "tool_files.h"

namespace tools {

void write_listing(const char* path, const FilenameTable& table) {
    out_file file = create_output(path, out_mode::text);
    for (std::size_t i = 0; i < table.used; ++i) {
        const FilenameEntry& e = table.entry[i];
        std::uint32_t start = static_cast<std::uint32_t>(e.start);
        std::fprintf(file.stream, "%6u - %6u : \"", start, start + e.size);
        write_output(file, e.name, filename_length(e));
        std::fputs("\"\n", file.stream);
    }
    close_output(file);
}

}  // namespace tools
