// The report t01run writes to standard error when the application's code
// faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP), or when its own code
// faults while serving a call (a bad pointer the application passed):
//
//   t01run: SIGSEGV (SEGV_MAPERR) at address 0x0
//   t01run: at code+0x1a (null_write+0x3), in the application's code
//   t01run:   eax 0x00000000
//   ...
//   t01run:   eflags 0x00010246
//   t01run: last API call: func5 from code+0xe (main+0xe)
//
// A jump to where no code is says so on its second line, and from which
// call when a call took it there (debug/call_site.h):
//
//   t01run: at 0x1234, outside all code: the application jumped there, called from code+0x19 (fault+0x8)
//
// The handlers run on the alternate signal stack (a guest stack that ran
// into its guard page is full), with every other signal blocked, write
// with nothing but write(2), then end as every signal that ends the run
// does (services/signal_end.h): the files written out, the terminal put
// back, the signal raised again with its default action, so the exit
// status stays the signal's. The report sits above the services, whose
// files and terminal that end reaches, beside the start-up that installs
// it; what it formats (places, symbols, the call record) is debug/'s.
#pragma once

#include "runtime/debug/report_line.h"

namespace t01 {

// Installs the handlers; start-up calls it once the work areas are mapped
// and debug_areas is set.
void install_fault_report();

// What every report written from a handler shares (the confinement's trap
// report too, trap_report.h). Async-signal-safe.
//
// Its start: where the report follows the application's unfinished line in
// the same file or terminal, a line end first.
void report_start(ReportLine& line);
// Its last line: the last API call and its site, or that there was none
// before `what` ("the fault").
void report_last_call(ReportLine& line, const char* what);

}  // namespace t01
