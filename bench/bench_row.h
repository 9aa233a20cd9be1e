// One row of the table that `scripts/bench` prints over all benchmarks.
//
// A benchmark prints its own lines for a reader and, for each figure it
// measures, one row line: the figure's name, our value, the peer's value
// (0 when the figure has none), the ratio of ours against the peer as the
// benchmark measured it (0 when there is none), the unit, and the target
// the figure should meet. scripts/bench collects the rows of every
// benchmark in bench/ and prints them as one table; a new benchmark adds
// itself by printing rows. Note lines (how, where, under what load) are
// printed below the table.
#pragma once

#include <cstdio>
#include <string>

#include "bench/cpu.h"
#include "bench/figures.h"

inline void bench_row(const char* figure, double ours, double peer, double ratio, const char* unit,
                      const char* target) {
    std::printf("@row\t%s\t%.4g\t%.4g\t%.4g\t%s\t%s\n", figure, ours, peer, ratio, unit, target);
    std::fflush(stdout);
}

inline void bench_note(const char* text) {
    std::printf("@note\t%s\n", text);
    std::fflush(stdout);
}

// Pins the benchmark to an idle CPU (bench/cpu.h) and says how in its log
// and in a note; true when pinned.
inline bool pin_and_note(const char* benchmark) {
    std::string report;
    const bool pinned = bench::pin_to_idlest(bench::look_at_cpus(), report);
    std::printf("%s: %s\n", benchmark, report.c_str());
    bench_note((std::string(benchmark) + ": " + report).c_str());
    return pinned;
}

// A speed in MB/s of `bytes` per round, ours against the peer: the ratio
// is that of the speeds, round by round (the peer's seconds over ours).
inline void speed_row(const char* figure, double bytes, const bench::RoundSums& ours, const bench::RoundSums& peer,
                      const char* target) {
    const double mb = bytes / 1e6;
    bench_row(figure, mb / ours.median_seconds(), peer.empty() ? 0 : mb / peer.median_seconds(),
              peer.empty() ? 0 : bench::median_ratio(peer, ours), "MB/s", target);
}
