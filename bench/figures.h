// How a benchmark turns rounds of runs into figures.
//
// A figure's value is the median over rounds; its ratio against the peer
// is the median of the ratios of the single rounds, since in one round
// ours and the peer ran side by side, in the same state of the machine.
// A figure that covers several pieces adds up, round by round, the
// seconds of all its pieces (`RoundSums`): round r is then one pass over
// the whole corpus, and bigger pieces weigh more.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace bench {

// The wall time from `start` to now, in seconds.
inline double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct RoundSums {
    std::vector<double> seconds;  // [round], summed over the pieces added

    void add(const std::vector<double>& per_round) {
        if (seconds.size() < per_round.size()) seconds.resize(per_round.size(), 0);
        for (std::size_t r = 0; r < per_round.size(); ++r) seconds[r] += per_round[r];
    }
    bool empty() const { return seconds.empty(); }
    double median_seconds() const { return median(seconds); }
};

// The median over rounds of a[r] / b[r].
inline double median_ratio(const RoundSums& a, const RoundSums& b) {
    std::vector<double> ratios;
    for (std::size_t r = 0; r < a.seconds.size() && r < b.seconds.size(); ++r)
        if (b.seconds[r] > 0) ratios.push_back(a.seconds[r] / b.seconds[r]);
    return median(ratios);
}

}  // namespace bench
