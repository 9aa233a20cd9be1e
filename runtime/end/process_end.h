// How the runtime ends the process on its own.
//
// Every end that the runtime decides (program end requested by the
// application, a fatal report, the end after a usage text, a fault in an
// image or in the number reader) goes through `process_end`. It is the
// runtime's link-time exit seam: declared here, at the bottom, where every
// layer can call it, and defined by what links the runtime. t01run links
// runtime/process_end_exit.cpp, which finishes the outputs of the services
// (so it sits at the top) and exits; in-process tests and fuzz targets link
// tests/support/process_end_unwind.cpp, which unwinds back to their harness
// instead, so a bad input ends one case, not the whole run.
#pragma once

namespace t01 {

[[noreturn]] void process_end(int status);

// Writes `message` and a newline to standard output, then ends with status 1.
[[noreturn]] void fatal_line(const char* message);

// Writes the printf-style text as it stands (it carries its own line end, if
// any), then ends with status 1.
[[noreturn]] void fatal_verbatim(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// What the two run first, when it is set: the call trace sets it while it
// is on (debug/trace.h), so that its line comes before the message. This
// layer is the bottom one and knows nothing above it.
extern void (*before_fatal_message)();

}  // namespace t01
