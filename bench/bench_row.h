// One row of the table that `scripts/bench` prints over all benchmarks.
//
// A benchmark prints its own lines for a reader and, for each figure it
// measures, one row line: the figure's name, our value, the peer's value
// (0 when the figure has none), the unit, and the target the figure should
// meet. scripts/bench collects the rows of every benchmark in bench/ and
// prints them as one table with the ratio ours / peer; a new benchmark
// adds itself by printing rows.
#pragma once

#include <cstdio>

inline void bench_row(const char* figure, double ours, double peer, const char* unit, const char* target) {
    std::printf("@row\t%s\t%.4g\t%.4g\t%s\t%s\n", figure, ours, peer, unit, target);
    std::fflush(stdout);
}
