// The frame that kur_brix and nestlab share.
//
// Both tools read keyword arguments ("in:", "out:", "flags:", "mul:"; the
// key and its value in one argument), read their input whole into a fixed
// buffer, run one pass over it into a fixed output buffer, and write the
// output file when the pass succeeded. `tool_main` runs those steps in their
// fixed order; a tool brings only its texts and its pass (`ToolStep`):
//
//   0. "--help" or "--version" as the only argument: the tool's help or
//      "<name> <version>" on standard output, exit 0 (any other run
//      without "in:", these words among others included, meets step 3)
//   1. allocate the input and output buffers
//   2. find "in:"; read "flags:" (default 0) and "mul:" (default 1) with
//      getnum, so a bad number ends with code 2 even without "in:"
//   3. no "in:": the usage line, exit 1
//   4. refuse, with exit 1, an output that would lose a file (names lead
//      to a file also through links):
//        "out:" the input file without flags bit 1, whose deletion would
//        take the input: "same file as infile: '%s'\n";
//        nestlab's "lst:" the input file: the same message;
//        "out:" the "lst:" file, the listing lost to the output: "same
//        file as listfile: '%s'\n";
//        "out:" the input file where no new file can be made beside it
//        (a folder that cannot be written, a descriptor), since a failed
//        write in place would lose the only copy: "same file as infile:
//        '%s' (no temporary file can be made beside it)\n".
//      With flags bit 1 the input file itself may be the output: nothing
//      is deleted, the input is read whole (6) before the output replaces
//      it (9), so the run translates the file in place
//   5. unless flags bit 1 is set, delete the file named by "out:" when it
//      is a regular file or a link to one (never a device, a FIFO, a
//      descriptor such as /dev/stdout, or a link to any of them)
//   6. read the input whole (at most input_buffer_size - 3 bytes) and put
//      a NUL behind it
//   7. run the tool's pass
//   8. no "out:", or the pass failed: exit 0 without an output file
//   9. write the output file (whole, or not at all), exit 0
//
// A pass that fails in its own way (a message, no output, exit 0) returns
// nullptr. Ends with other codes (a malformed number, a full buffer, a file
// error) go through tool_exit from wherever they are found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tools {

constexpr std::size_t input_buffer_size = 1u << 20;
constexpr std::size_t output_buffer_size = 1u << 20;

constexpr std::int32_t flag_report = 1;       // nestlab: report line on stdout
constexpr std::int32_t flag_keep_output = 2;  // do not delete the old output

// What the frame hands to a tool's pass.
struct ToolRun {
    int argc;
    char** argv;             // for the tool's own keys ("lst:")
    const char* text;        // the input, NUL-terminated
    std::size_t size;        // the bytes read, the NUL behind them
    std::span<char> output;  // the output buffer
    std::int32_t flags;      // "flags:", 0 when not given
    std::int32_t mul;        // "mul:", 1 when not given
};

// What a tool brings to the frame.
struct ToolStep {
    const char* usage;                  // the usage line with its "\n"
    char* (*pass)(const ToolRun& run); // end of the output, or nullptr
    const char* other_output_key;       // a key naming a further output ("lst:"), or nullptr
    const char* name;                   // the program's name, for --version
    const char* help;                   // what --help prints: every key, the exit codes
};

// Runs the whole tool; ends through tool_exit.
[[noreturn]] void tool_main(int argc, char** argv, const ToolStep& step);

// The text behind `key` in the first argument after the program name that
// begins with `key`, or nullptr when none does.
const char* find_arg(int argc, char** argv, const char* key);

}  // namespace tools
