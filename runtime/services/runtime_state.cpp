#include "runtime/services/runtime_state.h"

namespace t01 {

int app_argc = 0;
char** app_argv = nullptr;

// In static storage: its 70 KiB cost nothing until touched.
RuntimeState runtime_state;

void cmdlin_init() {
    RuntimeState& rs = runtime_state;
    rs.option_table[0] = OptionEntry{{}, {}, option_type_cmdline, 0};
    rs.option_table[1] = OptionEntry{{}, {}, option_type_arguments, option_optional | option_repeatable};
    rs.first_positional = 1;
    rs.table_state = 0;
    rs.entry_count = 2;

    // The base name: behind the last '/' or '\'.
    const char* name = app_argv[0];
    for (const char* p = name; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    rs.app_name = name;
}

}  // namespace t01
