// Running programs for a benchmark: every command goes through the
// starter spawn_rounds (bench/spawn_rounds.cpp), a small process that
// holds none of the benchmark's data, so that ours and the peers are
// started alike.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Command {
    std::vector<std::string> argv;   // a program without '/' is looked up in PATH
    std::string in = "/dev/null";    // standard input
    std::string out = "/dev/null";   // standard output, created or truncated
};

struct Runs {
    std::vector<std::vector<double>> seconds;  // [command][round], wall time of each run
    std::vector<long> max_rss_kib;             // [command], the largest peak resident set of its runs
};

// `rounds` rounds, each running every command once (see spawn_rounds for
// the order); with `warmup`, one unreported round first. A command that
// fails ends the benchmark with status 1.
Runs run_rounds(const std::vector<Command>& commands, int rounds, bool warmup);

// Runs the commands untimed, `width` at a time, and waits for all of them.
void run_parallel(const std::vector<Command>& commands, int width);

}  // namespace bench
