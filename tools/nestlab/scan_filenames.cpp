// The scan looks at every "lbstk5(" of the text, wherever it stands:
//
//   lbstk5( ... "name" ... , offset
//
// The name lies between the first double quote behind the keyword and the
// next one, wherever they are (the quotes need not belong to this
// directive), and the offset follows the first "," behind the closing
// quote. The next search starts where the offset ended, so every byte of
// the text is looked at about once.
#include "tools/nestlab/scan_filenames.h"

#include <cstdio>
#include <cstring>

#include "tools/common/getnum.h"

namespace tools {
namespace {

constexpr char keyword[] = "lbstk5(";
constexpr std::size_t keyword_len = sizeof keyword - 1;

int syntax_error() {
    std::fputs("lbstk5: syntax error\n", stderr);
    return 1;
}

}  // namespace

int scan_filenames(const char* text, FilenameTable& table) {
    const char* pos = text;
    while (const char* k = std::strstr(pos, keyword)) {
        const char* open = std::strchr(k + keyword_len, '"');
        if (!open) return syntax_error();
        const char* name = open + 1;
        const char* close = std::strchr(name, '"');
        if (!close) return syntax_error();
        std::size_t len = static_cast<std::size_t>(close - name);
        if (len > max_filename) {
            std::fputs("lbstk5: too long filename\n", stderr);
            return 2;
        }
        FilenameEntry* entry = find_filename(table, name, len);
        if (!entry) entry = add_filename(table, name, len);
        if (!entry) {
            std::fputs("lbstk5: too many filenames\n", stderr);
            return 3;
        }
        const char* comma = std::strchr(close + 1, ',');
        if (!comma) return syntax_error();
        const char* cursor = comma + 1;
        std::uint32_t offset = static_cast<std::uint32_t>(getnum(cursor));
        if (offset > entry->size) entry->size = offset;
        pos = cursor;
    }
    lay_out_filenames(table);
    return 0;
}

void lay_out_filenames(FilenameTable& table) {
    if (table.used == 0) return;
    table.entry[0].start = 0;
    for (std::size_t i = 1; i < table.used; ++i) {
        const FilenameEntry& prev = table.entry[i - 1];
        std::uint32_t end = static_cast<std::uint32_t>(prev.start) + prev.size;
        table.entry[i].start = static_cast<std::int32_t>((end + 1099u) / 1000u * 1000u);
    }
}

}  // namespace tools
