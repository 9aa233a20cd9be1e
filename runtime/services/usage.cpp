// The usage text: "usage>" and the application's name, then the form of
// every entry, as in
//
//   usage>prog [in:]input-file [[out:]output-file] [v (verbose)]
//
// An optional entry stands in brackets, the name of an entry that takes
// positional arguments too, and a repeatable entry is shown once more with
// "..." behind it. In a usage text 0x01 stands for the entry's name, 0x02
// for "file", and 0x1f breaks the line behind the entry.
#include <cstdio>

#include "runtime/end/process_end.h"
#include "runtime/services/cmdline.h"

namespace t01 {

namespace {

constexpr std::uint8_t usage_name = 0x01;
constexpr std::uint8_t usage_file = 0x02;
constexpr std::uint8_t usage_break = 0x1f;

}  // namespace

int func06_putusage_sub(const RuntimeState& rs, int index, bool positional, bool repeat) {
    const OptionEntry& entry = rs.option_table[static_cast<std::size_t>(index)];
    const bool bracketed = (entry.flags & option_optional) != 0 || repeat;
    const bool named_value = entry.type != option_type_switch;
    if (bracketed) std::putchar('[');
    if (named_value && positional) std::putchar('[');
    std::fputs(entry.name, stdout);
    if (named_value) {
        std::putchar(':');
        if (positional) std::putchar(']');
    }
    int line_break = 0;
    for (const char* p = entry.usage; *p != '\0'; ++p) {
        const auto c = static_cast<std::uint8_t>(*p);
        if (c >= 0x20 && c <= 0x7f) {
            std::putchar(c);
        } else if (c == usage_name) {
            std::fputs(entry.name, stdout);
        } else if (c == usage_file) {
            std::fputs("file", stdout);
        } else if (c == usage_break) {
            line_break = 1;
        } else {
            std::puts("func06_putusage_sub: error");
            fatal_verbatim("c=0x%02x\n", static_cast<unsigned>(static_cast<int>(static_cast<std::int8_t>(c))));
        }
    }
    if (bracketed) std::putchar(']');
    return line_break;
}

void func06_putusage(const RuntimeState& rs) {
    std::fputs("usage>", stdout);
    std::fputs(rs.app_name, stdout);
    if (rs.option_table[0].name[0] == '\0') {
        std::puts("   - legacy-mode -");
        return;
    }
    bool positional = false;
    for (int index = 0; index < rs.entry_count; ++index) {
        if (index == rs.first_positional) positional = true;
        std::putchar(' ');
        int line_break = func06_putusage_sub(rs, index, positional, false);
        if (rs.option_table[static_cast<std::size_t>(index)].flags & option_repeatable) {
            std::putchar(' ');
            func06_putusage_sub(rs, index, positional, true);
            std::fputs("...", stdout);
            positional = false;
        }
        if (line_break) std::fputs("\n        ", stdout);
    }
    std::putchar('\n');
}

}  // namespace t01
