/*
 * Writes a formatted message to stderr behind the program's name and ends the process; fail and
 * fail_usage differ only in the exit status.
 */
#include <cstdarg>
#include <cstdio>

#include "pack_exit.h"

namespace pack {

namespace {

[[noreturn]] void report(int status, const char* format, va_list args) {
    // Flushed first so that earlier output comes before the message.
    std::fflush(stdout);
    std::fputs("t01pack: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    pack_exit(status);
}

}  // namespace

void fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report(status_fault, format, args);
}

void fail_usage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report(status_usage, format, args);
}

}  // namespace pack
