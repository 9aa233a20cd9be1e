// How a signal ends the run: the files still open are written out, the
// terminal gets its own settings back, and then the signal ends the
// process as it would have without a handler, so whoever started the
// runtime sees the real cause (a shell prints "Terminated", a status of
// 128 + N).
//
// The handlers are installed at start-up for every signal whose default
// action ends the process (process/ending_signals.h): SIGTERM, SIGINT,
// SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1 and SIGUSR2, SIGXCPU, the
// real-time ones and the rest. A signal that is ignored when the runtime
// starts stays ignored (SIGXFSZ among them, process_setup.h), and one that
// already has a handler keeps it: the fault report's (installed first)
// ends with end_by_signal itself. SIGKILL and SIGSTOP cannot be caught.
//
// The handlers run on the alternate signal stack (the application's stack
// may be full), with every signal blocked, and use nothing but
// async-signal-safe calls. One that arrives while a slot's bytes are being
// written waits for that write to return (slot_output.h).
#pragma once

namespace t01 {

// At start-up, after the fault report.
void install_signal_end();

// Writes out the files, restores the terminal and ends the process by
// `sig`. Async-signal-safe.
[[noreturn]] void end_by_signal(int sig);

}  // namespace t01
