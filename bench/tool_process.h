// The text tools as whole processes: one on a source it was made for,
// against `sed s/x/y/g` on the same file in the same rounds. Both read
// the file and write their output to a file, as a user runs them.
#pragma once

#include <string>

namespace bench {

// The largest input the text tools take.
inline constexpr std::size_t tool_input_limit = 1048573;

// Runs `tool in:SOURCE out:OUTPUT` and sed on `source`, prints a line and
// the row `figure`, in MB/s of input. Ends the benchmark when the tool
// fails or writes no output.
void tool_against_sed(const char* figure, const char* tool, const std::string& source);

}  // namespace bench
