// How t01pack ends on its own, and how it reports a fault.
//
// Every fault that t01pack finds (a bad option, an object it cannot read or
// express, an image it cannot dump, a file it cannot write) is reported by
// `fail` as one line on standard error, "t01pack: " and the text, and ends
// through `pack_exit`. The program links the real exit (library
// t01pack_exit), which also checks that standard output was written (a
// status of 0 becomes 1 when it was not); in-process tests and fuzz
// targets link one that unwinds to their harness, so the object reader can
// be run on any bytes in-process.
#pragma once

namespace pack {

// Exit statuses: 0 done, 1 a fault in an input or output, 2 a usage error.
inline constexpr int status_fault = 1;
inline constexpr int status_usage = 2;

[[noreturn]] void pack_exit(int status);

// Prints "t01pack: " and the printf-style text and a newline to standard
// error, then ends with status 1.
[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints the line as `fail` does and goes on: one of several faults that
// are all reported before the run ends (through `fail` with the last).
void report_fault(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same with the usage status.
[[noreturn]] void fail_usage(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pack
