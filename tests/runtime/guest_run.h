// What the end-to-end tests of the services share: running t01run on a
// guest image as a user does, and images made of a bare parameter stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tests/support/container_bytes.h"
#include "tests/support/process.h"

namespace t01test {

// Under the emulator, a script that starts t01run behind it (emulator.h),
// so that a test's shell, terminal or child process starts it so too.
inline const std::string t01run_path = shell_program(T01RUN);

inline std::string guest_image(const std::string& name) { return std::string(GUESTS) + "/" + name + ".t01"; }

// t01run with `args` (the app file first), in `cwd`, with `input` on
// standard input.
inline process_result run_t01(std::vector<std::string> args, const std::string& cwd = "",
                              const std::string& input = "") {
    args.insert(args.begin(), t01run_path);
    return run_process(args, {.input = input, .cwd = cwd});
}

// Nibbles written as hex digits ("6 5 0 7"), packed high first; an odd
// count leaves the last low nibble 0.
inline std::string nibble_bytes(const std::string& digits) {
    std::string out;
    bool high = true;
    for (char c : digits) {
        if (c == ' ') continue;
        unsigned n = static_cast<unsigned>(std::stoul(std::string(1, c), nullptr, 16));
        if (high) out.push_back(static_cast<char>(n << 4));
        else out.back() = static_cast<char>(static_cast<unsigned char>(out.back()) | n);
        high = !high;
    }
    return out;
}

// A simple-form image whose code is one API call over the stream `digits`
// (the 0xff 0x16 prefix of flags bit 0, no jump conversion); the call
// returns behind its stream onto the loader's RET and the exit stub.
inline std::string stream_image(const std::string& digits) {
    return std::string("T\x01\x05", 3) + nibble_bytes(digits);
}

// A bare stream, what t01run prints for it and its exit status.
struct stream_case {
    const char* stream;
    const char* out;
    int status;
};

// Runs each stream as s.t01, without arguments, in a scratch folder.
inline void expect_stream_runs(std::span<const stream_case> cases) {
    scratch_dir dir;
    for (const stream_case& c : cases) {
        write_file(dir.file("s.t01"), stream_image(c.stream));
        process_result r = run_t01({"s.t01"}, dir.path);
        EXPECT_EQ(r.out, c.out) << c.stream;
        EXPECT_EQ(r.exit_code, c.status) << c.stream;
        EXPECT_EQ(r.err, "") << c.stream;
    }
}

// A container of method 0x83 that holds `content` as one run of literals:
// the options (the smallest size class that holds it), the reserved 0, and
// one group whose counts follow as numbers, `content.size()` literals and a
// match that is never reached.
inline std::string literal_container(const std::string& content) {
    const auto size = static_cast<std::uint32_t>(content.size());
    std::uint32_t size_class = 0;
    while ((std::uint64_t{1} << (8 + size_class)) < size) ++size_class;
    const std::uint32_t options = t01::option_set | (size_class << t01::option_size_class_shift);
    return as_text(container_head(0x83) + hdr_number(size) + hdr_number(options) + hdr_number(0) + bytes{0} +
                   hdr_number(size) + hdr_number(1) + text_bytes(content));
}

}  // namespace t01test
