// How the runtime ends the process on its own.
//
// Every end that the runtime decides (program end requested by the
// application, a fatal report, the end after a usage text, a fault in an
// image or in the number reader) goes through `process_end`. The program
// links the real one, which flushes standard output and every open file
// through the standard process exit. In-process tests and fuzz targets link
// one that unwinds back to their harness instead, so a bad input ends one
// case, not the whole run.
#pragma once

namespace t01 {

[[noreturn]] void process_end(int status);

// Writes `message` and a newline to standard output, then ends with status 1.
[[noreturn]] void fatal_line(const char* message);

// Writes the printf-style text as it stands (it carries its own line end, if
// any), then ends with status 1.
[[noreturn]] void fatal_verbatim(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

}  // namespace t01
