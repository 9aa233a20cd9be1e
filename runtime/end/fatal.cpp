#include "end/process_end.h"

#include <cstdarg>
#include <cstdio>

namespace t01 {

void fatal_line(const char* message) {
    std::fputs(message, stdout);
    std::fputc('\n', stdout);
    process_end(1);
}

void fatal_verbatim(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    process_end(1);
}

}  // namespace t01
