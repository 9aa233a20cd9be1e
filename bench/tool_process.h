// The text tools as whole processes: one on a source it was made for,
// against `sed s/x/y/g` on the same file in the same rounds. Both read
// the file and write their output to a file, as a user runs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

// The largest input the text tools take.
inline constexpr std::size_t tool_input_limit = 1048573;

// The numbers a generated source is made of: the same on every machine, so
// that every run measures the same text.
struct SourceRandom {
    std::uint32_t state;
    std::uint32_t next(std::uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    }
};

// Runs `tool in:SOURCE out:OUTPUT` and sed on `source`, prints a line and
// the row `figure`, in MB/s of input. Ends the benchmark when the tool
// fails or writes no output.
void tool_against_sed(const char* figure, const char* tool, const std::string& source);

}  // namespace bench
