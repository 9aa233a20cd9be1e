// The seccomp filter of a confined run: the system calls t01run itself
// makes while it serves an application, and no other.
//
// The filter checks the architecture first: a call made through any entry
// but i386's (a far jump into 64-bit mode, the x32 numbers behind it) ends
// the process at once, since its numbers mean other calls. Then the number:
// a call on the list passes (two with their arguments checked: ioctl only
// for the terminal requests the services make, tgkill only towards the
// process itself; kill is not on the list at all); any other traps
// (SIGSYS, runtime/trap_report.h).
//
// The list is one table in seccomp_filter.cpp, one line per call with why
// the runtime needs it. It was measured: strace over every t01run the
// tests start, from the point where the filter is installed, and the
// services read for the paths the tests do not take.
#pragma once

#include <sys/types.h>

namespace t01 {

// Whether the kernel installs filters with the actions the filter uses.
bool seccomp_available();

// Installs the filter for the process `self` (PR_SET_NO_NEW_PRIVS must be
// set); false, with errno, when the kernel refuses.
bool seccomp_install(pid_t self);

}  // namespace t01
