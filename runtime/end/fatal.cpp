#include <cstdarg>
#include <cstdio>

#include "runtime/end/process_end.h"
#include "format/stream_fault.h"

namespace t01 {

void (*before_fatal_message)() = nullptr;

void fatal_line(const char* message) {
    if (before_fatal_message != nullptr) before_fatal_message();
    std::fputs(message, stdout);
    std::fputc('\n', stdout);
    process_end(1);
}

void fatal_verbatim(const char* format, ...) {
    if (before_fatal_message != nullptr) before_fatal_message();
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    process_end(1);
}

// The nibble reader's faults are the runtime's own: one line, status 1.
// Defined beside fatal_line, which every part of the runtime that reads
// streams also calls, so that the runtime's definition is always linked.
void stream_fault(const char* message) { fatal_line(message); }

}  // namespace t01
