/*
 * Formats the laid-out table into one string in memory and writes it with a single call, so the
 * output file is opened only once the text is complete.
 */
#include "tools/nestlab/listing.h"

#include <cstdio>
#include <string>

#include "tools/common/tool_files.h"

namespace tools {

void write_listing(const char* path, const FilenameTable& table) {
    std::string text;
    for (std::size_t i = 0; i < table.used; ++i) {
        const FilenameEntry& e = table.entry[i];
        // Taken as unsigned, so that start + e.size wraps at 32 bits and prints without a minus
        // sign.
        const std::uint32_t start = static_cast<std::uint32_t>(e.start);
        char head[32];  // two numbers of at most 10 digits and 7 characters
        const int n = std::snprintf(head, sizeof head, "%6u - %6u : \"", start, start + e.size);
        text.append(head, static_cast<std::size_t>(n));
        text.append(e.name, filename_length(e));
        text += "\"\n";
    }
    OutFile file = create_output(path);
    write_output(file, text.data(), text.size());
    close_output(file);
}

}  // namespace tools
