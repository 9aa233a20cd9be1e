#include "runtime/services/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

#include "process/ending_signals.h"

namespace t01 {

namespace {

enum class Known : unsigned char { unknown, yes, no };
Known stdin_terminal = Known::unknown;

termios saved_settings;
// Written by the keyboard code and read by the handlers: plain flags that a
// signal can see half-way through no update.
volatile std::sig_atomic_t settings_saved = 0;  // saved_settings holds the terminal's own
volatile std::sig_atomic_t key_mode_on = 0;     // the terminal is (or is being put) in key mode

bool in_foreground() {
    pid_t group = tcgetpgrp(STDIN_FILENO);
    // A terminal that is not our controlling one has no foreground group.
    return group < 0 || group == getpgrp();
}

// Async-signal-safe, as the handlers need.
void set_handler(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_ONSTACK | SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

bool apply_key_mode() {
    termios keys = saved_settings;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    // Marked first: a signal that arrives during the change restores.
    key_mode_on = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0) return true;
    key_mode_on = 0;
    return false;
}

void on_stop(int sig) {
    const int saved_errno = errno;
    terminal_restore();
    raise_default(sig);  // the process stops here; SIGCONT lets it go on
    set_handler(sig, on_stop);
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    if (settings_saved && !key_mode_on && in_foreground()) apply_key_mode();
    errno = saved_errno;
}

void restore_at_exit() { terminal_restore(); }

// The signals that end the run restore the terminal in their handlers,
// installed at start-up (signal_end.h); a stop and a continue are the
// terminal's own business.
void install_handlers() {
    struct sigaction old {};
    sigaction(SIGTSTP, nullptr, &old);
    if (old.sa_handler != SIG_IGN) set_handler(SIGTSTP, on_stop);
    set_handler(SIGCONT, on_continue);
    std::atexit(restore_at_exit);
}

}  // namespace

bool input_is_terminal() {
    if (stdin_terminal == Known::unknown) stdin_terminal = isatty(STDIN_FILENO) ? Known::yes : Known::no;
    return stdin_terminal == Known::yes;
}

bool terminal_key_mode() {
    if (key_mode_on) return true;
    if (!input_is_terminal() || !in_foreground()) return false;
    if (!settings_saved) {
        if (tcgetattr(STDIN_FILENO, &saved_settings) != 0) return false;
        settings_saved = 1;
        install_handlers();
    }
    return apply_key_mode();
}

void terminal_restore() {
    if (!key_mode_on || !settings_saved) return;
    // Allowed from the background too when SIGTTOU is blocked: a process
    // put there while in key mode still gives the terminal back.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, &old);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    key_mode_on = 0;
}

}  // namespace t01
