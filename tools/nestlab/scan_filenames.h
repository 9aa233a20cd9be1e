// The file-name scan that runs before the expansion.
#pragma once

#include "tools/nestlab/filename_table.h"

namespace tools {

// Collects every name used with lbstk5 in the NUL-terminated text with its
// largest offset, then lays the files out one after the other. Answers 0,
// or after its message on standard error 1 for a syntax error, 2 for a name
// that is too long, 3 when the table is full. A malformed offset ends the
// run through getnum (exit code 2).
int scan_filenames(const char* text, FilenameTable& table);

// Gives each used entry its start: the first at 0, each next one at the
// first multiple of 1000 at least 100 past the end of the one before.
void lay_out_filenames(FilenameTable& table);

}  // namespace tools
