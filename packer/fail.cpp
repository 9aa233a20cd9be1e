#include <cstdarg>
#include <cstdio>

#include "packer/pack_exit.h"

namespace pack {

namespace {

void print_line(const char* format, va_list args) {
    std::fflush(stdout);
    std::fputs("t01pack: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
}

[[noreturn]] void report(int status, const char* format, va_list args) {
    print_line(format, args);
    pack_exit(status);
}

}  // namespace

void report_fault(const char* format, ...) {
    va_list args;
    va_start(args, format);
    print_line(format, args);
    va_end(args);
}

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
