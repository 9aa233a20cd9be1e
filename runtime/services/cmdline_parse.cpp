// cmdlin_parse: the application's arguments against its option table.
//
// Each argument goes to the first entry that takes it: an entry named n
// takes "n:value", a switch entry also the bare "n". Entry 0 is tried
// first, then the runtime's own options "-t01run-lc", "-t01run-noadc" and
// "-usage", then the other entries. Every argument but the first two of
// those is then copied into `cmdline`, behind the application's name:
// "::" stands for ':', an argument with a single ':' is not copied at all,
// and one with a space is copied between double quotes. Copied arguments
// that no entry took are positional: they fill the entries from
// `first_positional` on, one each, except that a repeatable entry keeps
// taking them.
#include <cstring>

#include "runtime/end/process_end.h"
#include "runtime/services/cmdline.h"

namespace t01 {

namespace {

bool entry_takes(const OptionEntry& entry, const char* arg) {
    std::size_t name_length = std::strlen(entry.name);
    if (std::strncmp(arg, entry.name, name_length) == 0 && arg[name_length] == ':') return true;
    return entry.type == option_type_switch && std::strcmp(arg, entry.name) == 0;
}

// The runtime's own options among the application's arguments; answers
// the argument's map value, or 0 when `arg` is none of them.
std::uint8_t runtime_option(const char* arg, ServiceState& state) {
    if (std::strcmp(arg, "-t01run-lc") == 0) {
        state.option_flags |= option_lc;
        return arg_runtime_option;
    }
    if (std::strcmp(arg, "-t01run-noadc") == 0) {
        state.option_flags |= option_noadc;
        return arg_runtime_option;
    }
    if (std::strcmp(arg, "-usage") == 0) {
        state.option_flags |= option_usage;
        return arg_no_entry;
    }
    return 0;
}

std::uint8_t match_argument(RuntimeState& rs, ServiceState& state, const char* arg) {
    if (rs.entry_count <= 0) return arg_no_entry;
    for (int index = 0; index < rs.entry_count; ++index) {
        OptionEntry& entry = rs.option_table[static_cast<std::size_t>(index)];
        if (entry_takes(entry, arg)) {
            entry.flags |= option_given;
            return static_cast<std::uint8_t>(index);
        }
        // The runtime's options come right behind entry 0.
        if (index == 0) {
            if (std::uint8_t option = runtime_option(arg, state)) return option;
        }
    }
    return arg_no_entry;
}

[[noreturn]] void cmdline_too_long() {
    fatal_verbatim("cmdlin_parse: command line over %d characters\n", static_cast<int>(max_cmdline_chars));
}

// Appends the copy of `arg` and a space at `end`; answers the new end, or
// `end` when the argument is not copied (a single ':', or empty).
std::size_t copy_argument(RuntimeState& rs, std::size_t end, const char* arg) {
    std::size_t chars = 0;
    for (const char* p = arg; *p != '\0'; ++p, ++chars) {
        if (*p != ':') continue;
        if (p[1] != ':') return end;
        ++p;  // "::" gives one ':'
    }
    if (chars == 0) return end;
    const bool quoted = std::strchr(arg, ' ') != nullptr;
    const std::size_t needed = chars + (quoted ? 2 : 0) + 1;
    if (needed > sizeof rs.cmdline - end) cmdline_too_long();

    char* out = rs.cmdline + end;
    if (quoted) *out++ = '"';
    for (const char* p = arg; *p != '\0'; ++p) {
        *out++ = *p;
        if (*p == ':') ++p;
    }
    if (quoted) *out++ = '"';
    *out++ = ' ';
    return end + needed;
}

void assign_positionals(RuntimeState& rs) {
    std::int32_t entry_index = rs.first_positional;
    // A first positional entry below 0 names no entry: nothing is positional.
    if (entry_index < 0) return;
    for (int i = 1; i < app_argc; ++i) {
        if (rs.arg_map[i] != (arg_copied | arg_no_entry)) continue;
        while (entry_index < rs.entry_count) {
            const OptionEntry& entry = rs.option_table[static_cast<std::size_t>(entry_index)];
            if ((entry.flags & option_given) == 0 || (entry.flags & option_repeatable) != 0) break;
            ++entry_index;
        }
        if (entry_index >= rs.entry_count) break;
        rs.option_table[static_cast<std::size_t>(entry_index)].flags |= option_given;
        rs.arg_map[i] = static_cast<std::uint8_t>(arg_copied | entry_index);
    }
}

}  // namespace

void cmdlin_parse(RuntimeState& rs, ServiceState& state) {
    if (app_argc - 1 > max_app_arguments)
        fatal_verbatim("cmdlin_parse: more than %d arguments\n", max_app_arguments);

    std::size_t name_len = std::strlen(rs.app_name);
    if (name_len + 1 > sizeof rs.cmdline) cmdline_too_long();
    std::memcpy(rs.cmdline, rs.app_name, name_len);
    rs.cmdline[name_len] = ' ';
    std::size_t end = name_len + 1;

    for (int i = 1; i < app_argc; ++i) {
        const char* arg = app_argv[i];
        rs.arg_map[i] = match_argument(rs, state, arg);
        if (rs.arg_map[i] == arg_runtime_option) continue;
        std::size_t copied_end = copy_argument(rs, end, arg);
        if (copied_end != end) rs.arg_map[i] |= arg_copied;
        end = copied_end;
    }
    rs.arg_map[app_argc] = arg_end;
    rs.cmdline[end - 1] = '\0';  // the space behind the last copy

    assign_positionals(rs);

    if (state.option_flags & option_usage) {
        func06_putusage(rs);
        process_end(0);
    }
    for (int index = 0; index < rs.entry_count; ++index) {
        const OptionEntry& entry = rs.option_table[static_cast<std::size_t>(index)];
        if ((entry.flags & (option_optional | option_given)) == 0 && entry.type < option_type_arguments) {
            func06_putusage(rs);
            process_end(1);
        }
    }
}

void cmdlin_fix(RuntimeState& rs, ServiceState& state) {
    if (rs.table_state & 1) return;
    rs.table_state |= 1;
    cmdlin_parse(rs, state);
}

}  // namespace t01
