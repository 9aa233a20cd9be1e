// The names of the i386 system calls, for the report of a call the filter
// refused. Taken from the kernel's headers when the build is configured;
// a number they do not know has no name.
#pragma once

namespace t01 {

// The call's name, or null. Async-signal-safe.
const char* syscall_name(long number);

}  // namespace t01
