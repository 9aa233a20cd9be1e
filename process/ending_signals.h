// The signals that end a process of ours, and how a handler that cleans up
// before that end lets it happen.
//
// Every handler that must put something right before the process ends (an
// output's temporary file removed, the runtime's files flushed and its
// terminal restored) takes the same signals: every one whose default action
// ends the process. It then ends the process by that same signal, so that
// whoever started it sees the real cause (a shell prints "Terminated", a
// status of 128 + N).
#pragma once

#include <csignal>

namespace t01 {

// Whether a signal's default action ends the process: every signal but
// those ignored, stopping or continuing by default, and the two that no
// handler can take. So the real-time signals and the rarely seen ones
// (SIGTRAP from a breakpoint, SIGXCPU, SIGPWR, ...) count too, and a signal
// added later is on the safe side.
constexpr bool ends_by_default(int sig) {
    switch (sig) {
        case SIGCHLD: case SIGCONT: case SIGURG: case SIGWINCH:
        case SIGSTOP: case SIGTSTP: case SIGTTIN: case SIGTTOU:
        case SIGKILL:
            return false;
        default:
            return true;
    }
}

// Restores the default action of `sig`, unblocks it and raises it.
// Async-signal-safe.
void raise_default(int sig);

}  // namespace t01
