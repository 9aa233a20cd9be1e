// The application's command line after start-up: the parse against the
// option table, the usage text, and the number expressions of its
// arguments.
#pragma once

#include <cstdint>

#include "runtime/services/runtime_state.h"
#include "runtime/services/service_state.h"

namespace t01 {

// Limits of the records (RuntimeState): what goes beyond them is refused
// with a message and status 1, never cut.
inline constexpr int max_app_arguments = 254;      // arg_map: 256 bytes with the end mark
inline constexpr std::size_t max_cmdline_chars = sizeof(RuntimeState::cmdline) - 1;
inline constexpr std::size_t max_name_bytes = sizeof(OptionEntry::name) - 1;
inline constexpr std::size_t max_usage_bytes = sizeof(OptionEntry::usage) - 1;
inline constexpr int max_entries = 64;

// arg_map values.
inline constexpr std::uint8_t arg_no_entry = 0x7e;
inline constexpr std::uint8_t arg_runtime_option = 0x7d;
inline constexpr std::uint8_t arg_copied = 0x80;
inline constexpr std::uint8_t arg_end = 0xff;
inline constexpr std::uint8_t arg_entry_bits = 0x7f;

inline constexpr std::int32_t no_positional = 0x7fffffff;

// Parses the arguments against the table: the argument map, cmdline, the
// runtime's own options and the positional entries. Ends the process after
// the usage text when "-usage" was given (status 0) or a required entry
// has no argument (status 1).
void cmdlin_parse(RuntimeState& rs, ServiceState& state);

// Fixes the table (the current one, the default unless a definition came
// first) and parses, unless that happened already.
void cmdlin_fix(RuntimeState& rs, ServiceState& state);

// The usage text on standard output.
void func06_putusage(const RuntimeState& rs);
// One entry's form; answers 1 when its usage text holds a line break.
int func06_putusage_sub(const RuntimeState& rs, int index, bool positional, bool repeat);

// A number argument's value: an expression over 32-bit integers, or
// cmdlin_invalid when the text is none.
inline constexpr std::int32_t cmdlin_invalid = static_cast<std::int32_t>(0x80000001u);
std::int32_t cmdlin_expr(const char* text);

}  // namespace t01
