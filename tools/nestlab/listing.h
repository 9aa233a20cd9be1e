// The "lst:" listing of the file layout.
#pragma once

#include "tools/nestlab/filename_table.h"

namespace tools {

// Writes one line per used entry, "%6u - %6u : \"name\"\n" with its start
// and its start plus size, to the text file `path`. A file that cannot be
// created ends the run with "fopen error: '%s'\n" and exit code 1; a write
// that fails ends it with a message and leaves no listing behind.
void write_listing(const char* path, const FilenameTable& table);

}  // namespace tools
