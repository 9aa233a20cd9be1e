// How a program that writes outputs ends on its own: its standard output
// flushed and checked, since a report or a help text that went nowhere
// (">/dev/full") is a failed run, not a done one.
#pragma once

namespace output {

// Flushes standard output and ends the process with `status`. When
// standard output could not be written, "<who>standard output: <reason>\n"
// goes to standard error first, and a status of 0 becomes 1.
[[noreturn]] void exit_flushed(int status, const char* who);

}  // namespace output
