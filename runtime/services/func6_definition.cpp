// func6: the option table's definition, and the choice between it and the
// queries.
//
// A definition is the nibble 5 behind the service number, then (unless a
// second 5 says that no entry takes positional arguments) the index of the
// first positional entry, then entry codes up to the code 4:
//   0..3     a named entry, flags = code & 3 (bit 0 optional, bit 1
//            repeatable): name length - 1, the name's bytes, the type, the
//            usage text's length and its bytes (raw bytes in the stream)
//   7        a line break in the usage text of the entry before
//   8..11    an "in" file entry, flags = code & 3
//   12..15   an "out" file entry, flags = code & 3
// The table is fixed by the first definition, or by the first query with
// the default table. A definition on a fixed table prints the usage text
// and reads nothing behind its marker: applications print their usage with
// a call of just the marker and go on with their own code right behind it.
#include <cstring>

#include "runtime/api/operands.h"
#include "runtime/end/process_end.h"
#include "runtime/services/cmdline.h"
#include "runtime/services/services.h"

namespace t01 {

namespace {

constexpr std::uint32_t code_table_end = 4;
constexpr std::uint32_t code_error_6 = 5;
constexpr std::uint32_t code_error_5 = 6;
constexpr std::uint32_t code_line_break = 7;

constexpr char file_usage[] = {0x01, 'p', 'u', 't', '-', 0x02, '\0'};

using OptionTable = std::array<OptionEntry, max_entries>;

// `count` raw bytes of the stream into `out`, NUL-terminated.
void read_text(ApiStream& api, char* out, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) out[i] = static_cast<char>(api_raw_byte(api));
    out[count] = '\0';
}

OptionEntry read_named_entry(ApiStream& api, std::uint8_t flags) {
    OptionEntry entry{};
    entry.flags = flags;
    const std::uint32_t name_len = read_number(api) + 1;
    if (name_len > max_name_bytes) fatal_verbatim("func6: option name over %d bytes\n", static_cast<int>(max_name_bytes));
    read_text(api, entry.name, name_len);
    entry.type = static_cast<std::uint8_t>(read_number(api));
    const std::uint32_t usage_len = read_number(api);
    if (usage_len > max_usage_bytes) fatal_verbatim("func6: usage text over %d bytes\n", static_cast<int>(max_usage_bytes));
    read_text(api, entry.usage, usage_len);
    return entry;
}

OptionEntry file_entry(const char* name, std::uint8_t flags) {
    OptionEntry entry{};
    std::strcpy(entry.name, name);
    std::memcpy(entry.usage, file_usage, sizeof file_usage);
    entry.type = option_type_file;
    entry.flags = flags;
    return entry;
}

// Reads a definition behind its marker into `table`; answers the number of
// entries.
std::int32_t read_definition(ApiStream& api, OptionTable& table, std::int32_t& first_positional) {
    first_positional = no_positional;
    if (!nibble_match(api, 5)) first_positional = read_int(api);

    std::int32_t count = 0;
    for (;;) {
        const std::uint32_t code = read_number(api);
        if (code == code_table_end) return count;
        if (count == max_entries) fatal_line("func6: internal error (2)");
        if (code == code_error_6) fatal_line("func6: internal error (6)");
        if (code == code_error_5) fatal_line("func6: internal error (5)");
        if (code == code_line_break) {
            if (count == 0) fatal_line("func6: internal error (3)");
            char* usage = table[static_cast<std::size_t>(count - 1)].usage;
            std::size_t len = std::strlen(usage);
            if (len >= max_usage_bytes) fatal_verbatim("func6: usage text over %d bytes\n", static_cast<int>(max_usage_bytes));
            usage[len] = 0x1f;
            usage[len + 1] = '\0';
            continue;
        }
        const auto flags = static_cast<std::uint8_t>(code & 3);
        const std::int32_t kind = static_cast<std::int32_t>(code) >> 2;
        OptionEntry& entry = table[static_cast<std::size_t>(count)];
        switch (kind) {
            case 0:
                entry = read_named_entry(api, flags);
                break;
            case 2:
                entry = file_entry("in", flags);
                break;
            case 3:
                entry = file_entry("out", flags);
                break;
            default:
                std::puts("func6: internal error (4)");
                fatal_verbatim("i=%d j=%d\n", kind, count);
        }
        if (nibble_match(api, 5)) fatal_line("func6: internal error (7)");
        ++count;
    }
}

void func6_definition(ApiStream& api, ServiceState& state) {
    RuntimeState& rs = runtime_state;
    if (rs.table_state & 1) {
        func06_putusage(rs);
        return;
    }
    rs.table_state |= 1;
    rs.entry_count = read_definition(api, rs.option_table, rs.first_positional);
    cmdlin_parse(rs, state);
}

}  // namespace

void func6(ApiStream& api, ServiceState& state) {
    if (nibble_match(api, 5)) func6_definition(api, state);
    else func6_query(api, state);
}

}  // namespace t01
