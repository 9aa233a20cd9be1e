// The values one API call's reads answered, in order, as the call trace
// (trace.h) shows them: the first read_log_size - 1 as they came, the last
// slot holding the latest of the rest. The parameter reader fills it
// whether the trace is on or not, so that no read tests the trace's flag:
// off, it costs a store and an increment per read.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace t01 {

inline constexpr std::uint32_t read_log_size = 64;

struct ReadLog {
    std::uint32_t count;  // reads answered in this call
    std::array<std::uint32_t, read_log_size> values;  // what they answered
};

inline void read_log_add(ReadLog& log, std::uint32_t value) {
    log.values[std::min(log.count, read_log_size - 1)] = value;
    ++log.count;
}

}  // namespace t01
