/*
 * Gives signal handlers a static 64 KiB stack, used by those installed with SA_ONSTACK, and ends
 * them by re-raising the signal.
 */
#include "debug/signal_stack.h"

#include <array>
#include <csignal>

namespace t01 {

namespace {

alignas(16) std::array<unsigned char, 64 * 1024> signal_stack;
bool installed = false;

}  // namespace

void signal_stack_install() {
    if (installed) return;
    installed = true;
    stack_t ss{};
    ss.ss_sp = signal_stack.data();
    ss.ss_size = signal_stack.size();
    sigaltstack(&ss, nullptr);
}

void raise_default(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    // A signal is normally blocked while its handler runs; still blocked, the raise would stay
    // pending.
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
}

}  // namespace t01
