#include "runtime/confine/seccomp_filter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "runtime/confine/kernel_cap.h"

namespace t01 {

namespace {

enum class ArgCheck : std::uint8_t {
    none,
    terminal_ioctl,  // ioctl: only the requests in terminal_requests
    own_thread,      // tgkill: only towards its own (one) thread
};

struct AllowedCall {
    long number;
    ArgCheck check;
    const char* why;
};

// The calls a confined run may make, by what they serve. Measured with
// strace over the test suite and read off the services; what the tests do
// not reach is marked so.
constexpr AllowedCall allowed_calls[] = {
    {__NR_write, ArgCheck::none, "text output, files written, the trace, the reports"},
    {__NR_poll, ArgCheck::none, "keys: whether one is waiting"},
    {__NR_read, ArgCheck::none, "keys, files read, the symbol map"},
    {__NR_clock_nanosleep, ArgCheck::none, "junk_sleep and the wait for a key (nanosleep)"},
    {__NR_sched_yield, ArgCheck::none, "junk_sleep of 0 ms gives up the time slice"},
    {__NR_clock_gettime64, ArgCheck::none, "the clocks the vDSO does not serve (the process's CPU time)"},
    {__NR_time, ArgCheck::none, "junk_time, where the kernel gives the process no vDSO (not in the tests)"},
    {__NR_ioctl, ArgCheck::terminal_ioctl, "the terminal: isatty, its modes, size and foreground group"},
    {__NR_getpgrp, ArgCheck::none, "the terminal: whether the run is in the foreground"},
    {__NR_rt_sigaction, ArgCheck::none, "the stop and continue handlers, a handler's end by its signal"},
    {__NR_rt_sigprocmask, ArgCheck::none, "the terminal restored from the background, a handler's end"},
    {__NR_sigreturn, ArgCheck::none, "the return from the stop and continue handlers"},
    {__NR_openat, ArgCheck::none, "files opened (Landlock decides which)"},
    {__NR_close, ArgCheck::none, "files closed"},
    {__NR__llseek, ArgCheck::none, "files: the seeks around the container check, a file's length, seek and tell"},
    {__NR_statx, ArgCheck::none, "fstat: a file's buffer size, whether the reports share a terminal"},
    {__NR_fcntl64, ArgCheck::none, "a pipe written out at a signal's end made not to wait (not in the tests)"},
    {__NR_readlink, ArgCheck::none, "a refused open explained: its name resolved against the grants"},
    {__NR_mmap2, ArgCheck::none, "junk_malloc's memory, large heap blocks"},
    {__NR_munmap, ArgCheck::none, "large heap blocks freed (an unpacked file closed)"},
    {__NR_brk, ArgCheck::none, "the heap grown"},
    {__NR_getpid, ArgCheck::none, "raise(): the process's own number"},
    {__NR_gettid, ArgCheck::none, "raise(): the thread's own number"},
    {__NR_tgkill, ArgCheck::own_thread, "raise(): a handler ends the run by its own signal"},
    {__NR_exit_group, ArgCheck::none, "the end of the run"},
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build's own runtime: its allocator, and its look at
    // the stack when a fault is reported.
    {__NR_madvise, ArgCheck::none, "AddressSanitizer's allocator"},
    {__NR_sigaltstack, ArgCheck::none, "AddressSanitizer asks for the signal stack"},
    {__NR_ugetrlimit, ArgCheck::none, "AddressSanitizer: the stack's size, at a fault"},
    {__NR_sched_getaffinity, ArgCheck::none, "AddressSanitizer: the CPUs, at a fault"},
#endif
};

// The terminal requests: those the services make (TCGETS for tcgetattr
// and isatty, TCSETS for tcsetattr, the window size, tcgetpgrp), and
// tcsetattr's other two forms and the count of waiting bytes, which only
// read or set the run's own terminal. TIOCSTI, which would push keys into
// the user's shell, is none of them.
constexpr std::uint32_t terminal_requests[] = {TCGETS, TCSETS, TCSETSW, TCSETSF, TIOCGWINSZ, TIOCGPGRP, FIONREAD};

// The filter's code, laid out as
//   arch check, number load, a search tree over the allowed numbers, ALLOW,
//   then the argument checks of the calls that have them, each ending in
//   a TRAP and an ALLOW of its own (BPF jumps only forwards).
// The tree splits the sorted numbers in halves (JGE) down to leaves of a
// few, each compared in turn and ending in TRAP. The kernel runs a new
// filter once for every call number of each architecture, to learn which
// calls it allows whatever their arguments (those then never run the
// filter at all): with one comparison per allowed call in a row that came
// to some 120 us of a confined start, the tree to about 30 (2027-01).
// Every jump goes forwards by at most 255 instructions (BPF's jump
// offsets are a byte), which the layout keeps with room to spare.
constexpr std::size_t max_code = 256;
constexpr std::size_t call_count = std::size(allowed_calls);
constexpr std::size_t leaf_calls = 4;

struct Program {
    std::array<sock_filter, max_code> code;
    std::size_t size;
};

constexpr std::uint32_t arg_low(int n) {
    // The low word of argument n: an i386 call's arguments are 32-bit.
    return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * static_cast<std::size_t>(n));
}

constexpr std::size_t check_size(ArgCheck check) {
    switch (check) {
        case ArgCheck::none:
            return 0;
        case ArgCheck::terminal_ioctl:
            return 1 + std::size(terminal_requests) + 2;
        case ArgCheck::own_thread:
            return 6;
    }
    return 0;
}

// Instructions of the tree over sorted calls [lo, hi).
constexpr std::size_t tree_size(std::size_t lo, std::size_t hi) {
    if (hi - lo <= leaf_calls) return hi - lo + 1;
    const std::size_t mid = lo + (hi - lo) / 2;
    return 1 + tree_size(lo, mid) + tree_size(mid, hi);
}

constexpr std::size_t tree_start = 4;
constexpr std::size_t allow_at = tree_start + tree_size(0, call_count);

constexpr std::size_t program_size() {
    std::size_t size = allow_at + 1;
    for (const AllowedCall& call : allowed_calls) size += check_size(call.check);
    return size;
}
static_assert(program_size() <= max_code);
static_assert(program_size() - tree_start <= 255, "a jump of the tree would not reach its check");

// The allowed calls sorted by number, each with where its jump goes.
struct Sorted {
    std::uint32_t number;
    std::size_t target;  // ALLOW, or the call's argument check
};

void emit(Program& p, sock_filter instruction) { p.code[p.size++] = instruction; }

// The offset of a jump, emitted next, to `target`.
std::uint8_t to(const Program& p, std::size_t target) { return static_cast<std::uint8_t>(target - p.size - 1); }

void emit_tree(Program& p, const std::array<Sorted, call_count>& calls, std::size_t lo, std::size_t hi) {
    if (hi - lo <= leaf_calls) {
        for (std::size_t i = lo; i < hi; ++i)
            emit(p, BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, calls[i].number, to(p, calls[i].target), 0));
        emit(p, BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
        return;
    }
    const std::size_t mid = lo + (hi - lo) / 2;
    emit(p, BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, calls[mid].number, static_cast<std::uint8_t>(tree_size(lo, mid)), 0));
    emit_tree(p, calls, lo, mid);
    emit_tree(p, calls, mid, hi);
}

void emit_end(Program& p) {
    emit(p, BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
    emit(p, BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
}

void emit_check(Program& p, ArgCheck check, std::uint32_t self) {
    const std::size_t allow = p.size + check_size(check) - 1;  // the check's own ALLOW
    switch (check) {
        case ArgCheck::none:
            return;
        case ArgCheck::terminal_ioctl:
            emit(p, BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg_low(1)));
            for (std::uint32_t request : terminal_requests)
                emit(p, BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, request, to(p, allow), 0));
            break;
        case ArgCheck::own_thread:
            emit(p, BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg_low(0)));
            emit(p, BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, self, 0, to(p, allow - 1)));
            emit(p, BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg_low(1)));
            emit(p, BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, self, to(p, allow), 0));
            break;
    }
    emit_end(p);
}

void build(Program& p, std::uint32_t self) {
    std::array<Sorted, call_count> calls{};
    std::size_t check_at = allow_at + 1;
    for (std::size_t i = 0; i < call_count; ++i) {
        const AllowedCall& call = allowed_calls[i];
        calls[i] = {static_cast<std::uint32_t>(call.number), call.check == ArgCheck::none ? allow_at : check_at};
        check_at += check_size(call.check);
    }
    std::sort(calls.begin(), calls.end(), [](const Sorted& a, const Sorted& b) { return a.number < b.number; });

    p.size = 0;
    emit(p, BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    emit(p, BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 1, 0));
    emit(p, BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    emit(p, BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    emit_tree(p, calls, 0, call_count);
    emit(p, BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    for (const AllowedCall& call : allowed_calls) emit_check(p, call.check, self);
}

Program program;

bool action_available(std::uint32_t action) {
    return syscall(__NR_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
}

}  // namespace

bool seccomp_available() {
    return kernel_cap().seccomp && prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0 && action_available(SECCOMP_RET_TRAP) &&
           action_available(SECCOMP_RET_KILL_PROCESS);
}

bool seccomp_install(pid_t self) {
    build(program, static_cast<std::uint32_t>(self));
    sock_fprog fprog{static_cast<unsigned short>(program.size), program.code.data()};
    return syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &fprog) == 0;
}

}  // namespace t01
