// The application's command line as the runtime keeps it: the option table
// the application declares (or the default one), its base name, the map of
// its arguments and the command-line text it may read.
#pragma once

#include <array>
#include <cstdint>

namespace t01 {

// Set by start-up: the app-file argument and the application's arguments
// behind it, as in the process's argument vector.
extern int app_argc;
extern char** app_argv;

struct OptionEntry {
    char name[32];   // NUL-terminated, at most 31 characters; may be empty
    char usage[64];  // NUL-terminated usage text with the bytes 0x01, 0x02, 0x1f
    std::uint8_t type;   // 0 file, 1 number, 2 switch, 3 text, 0xfe arguments, 0xff command line
    std::uint8_t flags;  // bit 0 optional, bit 1 repeatable, bit 2 given
};

enum : std::uint8_t {
    option_type_file = 0,
    option_type_number = 1,
    option_type_switch = 2,
    option_type_text = 3,
    option_type_arguments = 0xfe,
    option_type_cmdline = 0xff,
};

enum : std::uint8_t {
    option_optional = 1,
    option_repeatable = 2,
    option_given = 4,
};

struct RuntimeState {
    std::array<OptionEntry, 64> option_table;
    std::int32_t first_positional;  // first entry taking unnamed arguments; 0x7fffffff none
    std::uint32_t table_state;      // bit 0: the table is fixed and the arguments parsed
    std::int32_t entry_count;       // entries in use
    const char* app_name;           // the application's base name
    std::uint8_t arg_map[256];      // per argument: entry index, flags; 0xff ends
    char cmdline[65536];            // the command-line text, NUL-terminated
};

extern RuntimeState runtime_state;

// The default table (every argument positional) and app_name; called by
// start-up once app_argc and app_argv are set.
void cmdlin_init();

}  // namespace t01
