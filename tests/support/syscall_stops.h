// Runs a program and stops it at every system call (ptrace), to send it a
// signal at a chosen moment: while a temporary file exists, between two
// renames, at the n-th step of a write. The program runs as it does for a
// user (its signals at their defaults unless the test ignores some, no
// core file); once the signal is sent it runs on untraced.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace t01test {

struct signalled_run {
    int exit_code = -1;  // exit status, or -1 when ended by a signal
    int signal = 0;      // the signal that ended it, or 0
    bool sent = false;   // whether `now` ever answered true
};

struct signal_options {
    std::string cwd;                  // working folder, or empty for the current one
    std::vector<int> ignored;         // signals the program starts with ignored
    std::string err_file = "/dev/null";  // where its standard error goes
};

// Runs argv (argv[0] the program's path) and asks `now` at every stop, at
// the entry and the exit of each system call; at the first true, sends
// `sig`. Answers how the program ended.
signalled_run signal_when(const std::vector<std::string>& argv, int sig, const std::function<bool()>& now,
                          const signal_options& options = {});

}  // namespace t01test
