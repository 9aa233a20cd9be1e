/*
 * Forks a child that resets its signals, asks to be traced and execs; the parent then steps it
 * from one system call stop to the next and asks the callback at each. The first true sends the
 * signal and detaches, and the final wait status becomes the result. A program that ends before
 * that is reported with sent false.
 */
#include "tests/support/syscall_stops.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace t01test {

namespace {

[[noreturn]] void start_traced(const std::vector<std::string>& argv, const signal_options& options) {
    // Ignored signals stay ignored across an exec, so those the harness ignores would otherwise
    // reach the program; the test's own choices come after the reset.
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    for (int sig : options.ignored) signal(sig, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // The leak check at exit works by tracing the process, which is
    // traced already.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    const int null = open("/dev/null", O_RDWR);
    const int err = open(options.err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err >= 0 ? err : null, 2);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // From here on a successful exec stops the child with SIGTRAP, the first stop the parent waits
    // for.
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
    execv(args[0], args.data());
    _exit(127);
}

signalled_run ended(int status, bool sent) {
    signalled_run r;
    r.sent = sent;
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    return status;
}

}  // namespace

signalled_run signal_when(const std::vector<std::string>& argv, int sig, const std::function<bool()>& now,
                          const signal_options& options) {
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) start_traced(argv, options);
    int status = wait_for(pid);  // stopped at the exec
    if (!WIFSTOPPED(status)) return ended(status, false);
    // TRACESYSGOOD marks system call stops with 0x80 (5 | 128 = 133), which tells them from a
    // plain SIGTRAP; EXITKILL ends the program if the test process dies.
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    long pass_on = 0;
    for (;;) {
        ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(pass_on));
        // A signal is handed over once; kept, it would be delivered again at each later stop.
        pass_on = 0;
        status = wait_for(pid);
        if (!WIFSTOPPED(status)) return ended(status, false);
        const int stop = WSTOPSIG(status);
        if (stop != (SIGTRAP | 0x80)) {
            pass_on = stop;  // a signal of its own: delivered as it would be
            continue;
        }
        if (!now()) continue;
        // Pending while it stands still; delivered as soon as it runs.
        kill(pid, sig);
        ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
        return ended(wait_for(pid), true);
    }
}

}  // namespace t01test
