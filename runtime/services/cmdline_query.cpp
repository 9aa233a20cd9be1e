// The command-line queries: func6 without the definition marker, and
// kt01_getcmdlin.
//
// func6 query codes (an unscaled number first):
//   63        usage text, then the end with status 1
//   62 e r    the number of arguments of entry e into register operand r
//   60 e [k]  print the k-th argument of entry e (k only for a repeatable
//             entry); 61 prints its value part
//   e [k] ... the value query on entry e: its further parameters depend on
//             the entry's type (file, number, switch, text, arguments,
//             command line)
// Both services fix the table first (the default one when the
// application defined none) and so parse the arguments.
#include <cstring>

#include "runtime/api/guest_access.h"
#include "runtime/api/operands.h"
#include "runtime/api/registers.h"
#include "runtime/end/process_end.h"
#include "runtime/services/cmdline.h"
#include "runtime/services/services.h"
#include "runtime/services/slot_open.h"

namespace t01 {

namespace {

constexpr std::uint32_t query_print = 60;
constexpr std::uint32_t query_print_value = 61;
constexpr std::uint32_t query_count = 62;
constexpr std::uint32_t query_usage = 63;

constexpr std::int32_t copy_counted = 2;     // length into a register, no terminator
constexpr std::int32_t copy_terminated = 3;  // a terminating NUL

inline char* guest_text(std::uint32_t address) { return reinterpret_cast<char*>(memory_at(address)); }

bool in_table(const RuntimeState& rs, std::uint32_t entry_index) {
    const auto index = static_cast<std::int32_t>(entry_index);
    return index >= 0 && index < rs.entry_count;
}

// The index of the k-th argument of entry e (k below 0 counts as 0), or 0.
int nth_argument_of(const RuntimeState& rs, std::uint32_t entry_index, std::int32_t nth) {
    if (nth < 0) nth = 0;
    for (int i = 1; rs.arg_map[i] != arg_end; ++i) {
        if ((rs.arg_map[i] & arg_entry_bits) != entry_index) continue;
        if (nth-- == 0) return i;
    }
    return 0;
}

// The k-th copied argument (k from 1), or null.
const char* nth_copied(const RuntimeState& rs, std::int32_t nth) {
    for (int i = 1; rs.arg_map[i] != arg_end; ++i) {
        if ((rs.arg_map[i] & arg_copied) && --nth == 0) return app_argv[i];
    }
    return nullptr;
}

// An argument given as name:value was not copied; its value is behind the
// name and the ':'. A copied one is its own value.
const char* value_part(const RuntimeState& rs, std::uint32_t entry_index, int arg_index) {
    const char* arg = app_argv[arg_index];
    if (rs.arg_map[arg_index] & arg_copied) return arg;
    std::size_t name_length = std::strlen(rs.option_table[entry_index].name);
    return arg[name_length] == ':' ? arg + name_length + 1 : arg + name_length;
}

// The text that query 60 or 61 prints, or that the value query works on.
const char* entry_text(const RuntimeState& rs, std::uint32_t entry_index, std::int32_t nth, bool whole) {
    const OptionEntry& entry = rs.option_table[entry_index];
    if (entry.type == option_type_cmdline) return rs.cmdline;
    if (entry.type == option_type_arguments) return nth <= 0 ? rs.app_name : nth_copied(rs, nth);
    int arg_index = nth_argument_of(rs, entry_index, nth);
    if (arg_index == 0) return nullptr;
    return whole ? app_argv[arg_index] : value_part(rs, entry_index, arg_index);
}

std::uint32_t argument_count(const RuntimeState& rs, std::uint32_t entry_index) {
    const OptionEntry& entry = rs.option_table[entry_index];
    if (entry.type == option_type_cmdline) return 1;
    std::uint32_t count = 0;
    for (int i = 1; rs.arg_map[i] != arg_end; ++i) {
        if (entry.type == option_type_arguments ? (rs.arg_map[i] & arg_copied) != 0
                                                : (rs.arg_map[i] & arg_entry_bits) == entry_index)
            ++count;
    }
    return entry.type == option_type_arguments ? count + 1 : count;
}

// The tail of the value query for texts: mode, size limit, [register],
// destination.
void text_copy(ApiStream& api, ServiceState& state, const char* text) {
    const std::int32_t mode = read_int(api);
    if (mode != copy_counted && mode != copy_terminated) fatal_line("func6: mode != 2/3");
    const std::int32_t max = read_int(api);
    std::uint32_t length_register = 0;
    if (mode == copy_counted) length_register = getreg32idx(api);
    char* destination = guest_text(read_pointer(api));
    if (text == nullptr) return;

    const std::size_t len = std::strlen(text);
    if (static_cast<std::int64_t>(len) >= max) {
        ensure_line_start(state);
        if (max <= 47) fatal_verbatim("Too long Command line (\"%s\" max:%d)\n", text, max);
        fatal_verbatim("Too long Command line (max:%d)\n", max);
    }
    guest_check(reinterpret_cast<std::uintptr_t>(destination), len + (mode == copy_terminated ? 1 : 0));
    std::memcpy(destination, text, len);
    if (mode == copy_terminated) destination[len] = '\0';
    else write_reg32(api, length_register, static_cast<std::uint32_t>(len));
}

void cmdlin_fopen(ServiceState& state, std::int32_t mode, std::int32_t slot, const char* name) {
    if (mode != slot_mode_read && mode != slot_mode_write) std::printf("debug: cmdlin_fopen: %d %d %s\n", mode, slot, name);
    if (!is_app_slot(slot)) fatal_verbatim("c_api: junk_fopen: slot over %d\n", slot);
    slot_open(state, mode, slot, name);
}

inline void write_presence(ApiStream& api, std::uint32_t destination, const char* text) {
    write_reg32(api, destination, text != nullptr ? 1 : 0);
}

void value_query(ApiStream& api, ServiceState& state, RuntimeState& rs, std::uint32_t entry_index) {
    if (!in_table(rs, entry_index)) fatal_line("func6: internal error (8)");
    const OptionEntry& entry = rs.option_table[entry_index];
    std::int32_t nth = 0;
    if (entry.flags & option_repeatable) nth = static_cast<std::int32_t>(read_pointer(api));
    const bool presence = (entry.flags & (option_optional | option_repeatable)) != 0;

    switch (entry.type) {
        case option_type_cmdline:
            text_copy(api, state, rs.cmdline);
            return;
        case option_type_arguments: {
            const char* text = entry_text(rs, entry_index, nth, false);
            write_presence(api, getreg32idx(api), text);
            text_copy(api, state, text);
            return;
        }
        case option_type_file:
        case option_type_number:
        case option_type_switch:
        case option_type_text:
            break;
        default:
            fatal_line("func6: internal error (0)");
    }

    const char* text = entry_text(rs, entry_index, nth, false);
    if (presence) write_presence(api, getreg32idx(api), text);
    switch (entry.type) {
        case option_type_file: {
            const std::int32_t mode = read_int(api);
            const std::int32_t slot = read_int(api);
            if (text != nullptr) cmdlin_fopen(state, mode, slot, text);
            break;
        }
        case option_type_number: {
            const std::uint32_t destination = getreg32idx(api);
            if (text != nullptr) write_reg32(api, destination, static_cast<std::uint32_t>(cmdlin_expr(text)));
            break;
        }
        case option_type_text:
            text_copy(api, state, text);
            break;
        default:  // a switch: its presence is all there is
            break;
    }
}

void print_query(ApiStream& api, ServiceState& state, RuntimeState& rs, bool whole) {
    const std::uint32_t entry_index = getnum_api(api, read_unscaled);
    if (!in_table(rs, entry_index)) fatal_line("func6: internal error (9)");
    std::int32_t nth = 0;
    if (rs.option_table[entry_index].flags & option_repeatable) nth = static_cast<std::int32_t>(read_pointer(api));
    const char* text = entry_text(rs, entry_index, nth, whole);
    if (text == nullptr) return;
    std::fputs(text, stdout);
    std::fflush(stdout);
    state.last_char = 1;
}

}  // namespace

void func6_query(ApiStream& api, ServiceState& state) {
    RuntimeState& rs = runtime_state;
    cmdlin_fix(rs, state);
    const std::uint32_t query = getnum_api(api, read_unscaled);
    switch (query) {
        case query_usage:
            func06_putusage(rs);
            process_end(1);
        case query_count: {
            const std::uint32_t entry_index = getnum_api(api, read_unscaled);
            const std::uint32_t destination = getreg32idx(api);
            if (!in_table(rs, entry_index))
                fatal_verbatim("func6: count of an entry outside the table (%d)\n", static_cast<int>(entry_index));
            write_reg32(api, destination, argument_count(rs, entry_index));
            return;
        }
        case query_print:
        case query_print_value:
            print_query(api, state, rs, query == query_print);
            return;
        default:
            value_query(api, state, rs, query);
    }
}

void kt01_getcmdlin(ApiStream& api, ServiceState& state) {
    RuntimeState& rs = runtime_state;
    cmdlin_fix(rs, state);
    const std::int32_t opt = read_int(api);
    if (opt != 0 && api.elem_mode != elem_numbers) fatal_line("kt01_getcmdlin: opt!=0");
    const std::int32_t mode = read_int(api);
    if (mode != copy_counted && mode != copy_terminated) fatal_line("kt01_getcmdlin: mode!=2_ or 3_");
    default_nibble_rule(api, 1);
    if (read_number(api) != 1) fatal_verbatim("kt01_getcmdlin: mode!=%d_1", mode);
    const std::int32_t max = read_int(api);
    const std::int32_t result_register = mode == copy_counted ? read_int(api) : -1;
    char* destination = guest_text(read_pointer(api));

    const std::size_t len = std::strlen(rs.cmdline);
    if (static_cast<std::int64_t>(len) >= max) {
        ensure_line_start(state);
        fatal_verbatim("Too long Command line (max:%d)\n", max);
    }
    guest_check(reinterpret_cast<std::uintptr_t>(destination), len + (result_register < 0 ? 1u : 0u));
    std::memcpy(destination, rs.cmdline, len);
    if (result_register < 0) destination[len] = '\0';
    else store_result(api, result_register, static_cast<std::uint32_t>(len));
}

}  // namespace t01
