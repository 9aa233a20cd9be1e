// The emulator the suite may run under: `scripts/test --emulator
// qemu-i386` configures a build with CMAKE_CROSSCOMPILING_EMULATOR, CTest
// starts every test program behind it, and the tests start every i386
// program of ours behind it too (emulated()), as an ARM or other host
// runs them. A test that needs what the emulator does not give (ptrace,
// the kernel's view of the process) says so with T01_SKIP_UNDER_EMULATOR.
#pragma once

#include <string>
#include <vector>

namespace t01test {

// The emulator's words (its path, then its options); empty where the
// programs run on the processor itself.
const std::vector<std::string>& emulator();

// argv (argv[0] the program's path) as a test starts it: behind the
// emulator's words when the suite runs under one and argv[0] is an i386
// ELF program; as it is otherwise (a host program, a script).
std::vector<std::string> emulated(const std::vector<std::string>& argv);

// Signals the emulator does not pass on as the kernel does. qemu-user
// carries the guest's real-time signals on host signals two higher (the
// host's C library keeps the first two for itself) and has none for the
// guest's last two: SIGRTMAX - 1 and SIGRTMAX cannot be sent at all, and a
// host process (a shell) sees a run that a real-time signal ended end by
// another number. Natively both are false.
bool emulator_cannot_send(int sig);
bool emulator_renumbers(int sig);

// What the program wrote on standard error, without the emulator's own
// line about a run that a core-dumping signal ended ("qemu: uncaught
// target signal 11 (Segmentation fault) - core dumped"), which the kernel
// does not print natively.
std::string without_emulator_lines(const std::string& err);

// The program at `path` as a shell script of a test starts it (exec
// "$0" ..., a tmux pane's command): the path itself, or under the emulator
// a script that starts it behind the emulator's words with the arguments
// it is given, made once per test process.
std::string shell_program(const std::string& path);

}  // namespace t01test

// Skips the test under the emulator, with what the emulator lacks.
#define T01_SKIP_UNDER_EMULATOR(reason)                                           \
    do {                                                                          \
        if (!::t01test::emulator().empty())                                       \
            GTEST_SKIP() << "under " << ::t01test::emulator()[0] << ": " << reason; \
    } while (0)
