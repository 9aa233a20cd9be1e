// Entering the confinement: the last step of start-up before the launch.
//
// In this order: the symbol map is opened (a fault report reads it later,
// when the run may no longer open it); every descriptor above 2 that
// start-up did not open itself is closed (one inherited from whoever
// started t01run would keep its rights); PR_SET_NO_NEW_PRIVS; Landlock
// with the grants; the SIGSYS handler (the trap report, which start-up
// hands in from above) and the seccomp filter. The trace then says on its
// second line that the run is confined and what it grants. What start-up
// opened before (the standard descriptors or their /dev/null stand-ins,
// the terminal, the trace file, the map) keeps its rights: the kernel
// checks a file when it is opened.
#pragma once

namespace t01 {

// Does nothing for a run that is not confined. Ends the process with a
// message on standard error when the kernel refuses a step: never runs
// unconfined when confinement was asked for. `install_trap_handler`
// installs the SIGSYS handler that reports a refused call.
void confine_enter(void (*install_trap_handler)());

}  // namespace t01
