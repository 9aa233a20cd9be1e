// The label-stack expansion of nestlab.
#pragma once

#include <cstdint>
#include <span>

#include "tools/nestlab/filename_table.h"

namespace tools {

constexpr int label_stacks = 4;
constexpr std::size_t label_stack_entries = 65536;

// Expands the six directives "lbstk0(" to "lbstk5(" of the NUL-terminated
// text into `output`, copying all other text; answers one past the last
// byte written, or nullptr after a directive error's message on standard
// error. With bit 0 of `flags` the report line goes to standard output
// first. A malformed number ends the run through getnum (exit code 2),
// output beyond the buffer through output_full (exit code 1).
char* lbstk_expand(const char* text, std::span<char> output, FilenameTable& table, std::int32_t mul,
                   std::int32_t flags);

}  // namespace tools
