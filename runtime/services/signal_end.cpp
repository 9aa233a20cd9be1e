#include "runtime/services/signal_end.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "runtime/debug/signal_stack.h"
#include "process/ending_signals.h"
#include "runtime/services/slot_output.h"
#include "runtime/services/terminal.h"

namespace t01 {

namespace {

void on_ending_signal(int sig) {
    if (slot_output_defer(sig)) return;
    end_by_signal(sig);
}

}  // namespace

void install_signal_end() {
    signal_stack_install();
    struct sigaction sa {};
    sa.sa_handler = on_ending_signal;
    sigfillset(&sa.sa_mask);
    // Without SA_RESTART: the one handler that returns, while a slot's
    // bytes are written, lets that write return at once.
    sa.sa_flags = SA_ONSTACK;
    // Each handler is set and the one it replaced put back where that was
    // no default action: one call per signal where asking first would take
    // two. Meanwhile every signal is blocked, so none meets the handler it
    // should not, and one that came to a signal ignored again is dropped.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (!ends_by_default(sig)) continue;
        // The real-time signals that the C library keeps for itself refuse
        // a handler, which leaves them as they are.
        struct sigaction old {};
        if (sigaction(sig, &sa, &old) != 0) continue;
        if (old.sa_handler != SIG_DFL) sigaction(sig, &old, nullptr);  // ignored or handled already
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void end_by_signal(int sig) {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    slot_outputs_write_out();
    terminal_restore();
    raise_default(sig);
    std::_Exit(128 + sig);  // not reached: the signal ends the process
}

}  // namespace t01
