// The report of a system call the seccomp filter refused, written by the
// SIGSYS handler in the style of the fault report:
//
//   t01run: confined: the application made system call 11 (execve) at code+0x1c (spawn+0x3)
//   t01run: last API call: func5 from code+0x2 (_start+0x2)
//
// or, when the call came from t01run's own code (which an application that
// corrupted the runtime, or called into its code, can bring about), where
// in t01run and, during an API call, which call it was serving:
//
//   t01run: confined: t01run's own code made system call 11 (execve) at 0x8055f2c while serving junk_nop called from code+0x40 (hijack+0x5)
//
// The place is that of the instruction that made the call: the int 0x80 in
// the application's code, or, for a call through the kernel's vDSO entry
// (which the C library makes them through), the return address into the
// code that called it. Then, as at every other end, the files still open
// are written out, the terminal gets its modes back, and the signal ends
// the run: its status is SIGSYS's. The report sits beside the fault
// report, above the services whose end it reaches and above the
// confinement (runtime/confine/), whose filter sends the signal.
#pragma once

namespace t01 {

// Installs the SIGSYS handler; before the filter, once the fault report
// (and its signal stack) is installed. Start-up hands it to confine_enter,
// which calls it just before the filter.
void install_trap_report();

}  // namespace t01
