// What the runtime's in-process tests share: a writer for API streams, a
// fabricated caller frame, and a way to see what the runtime printed before
// it ended.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/exit_trap.h"
#include "runtime/launch/records.h"

namespace t01test {

// Writes nibbles high first and numbers as an API stream holds them: in
// their shortest plain form but for 6 (the register marker) and 7 (the
// escape), which take two nibbles, and behind the escape when they need 32
// bits. An image header, read with the marker off, reads them alike; the
// image writer's own numbers are format/nibble_writer.h's.
struct ApiStreamWriter {
    std::vector<std::uint8_t> bytes;
    bool high = true;

    ApiStreamWriter& nib(unsigned n) {
        if (high) bytes.push_back(static_cast<std::uint8_t>((n & 15) << 4));
        else bytes.back() |= static_cast<std::uint8_t>(n & 15);
        high = !high;
        return *this;
    }
    // Nibbles written as hex digits, spaces ignored: "6 d e 8".
    ApiStreamWriter& nibs(const std::string& digits) {
        for (char c : digits)
            if (c != ' ') nib(static_cast<unsigned>(std::stoul(std::string(1, c), nullptr, 16)));
        return *this;
    }
    ApiStreamWriter& form(std::uint32_t pattern, int nibbles) {
        for (int i = nibbles - 1; i >= 0; --i) nib((pattern >> (4 * i)) & 15);
        return *this;
    }
    // 6 (the register marker in API streams) and 7 (the escape) take two.
    ApiStreamWriter& num(std::uint32_t v) {
        if (v < 6) return form(v, 1);
        if (v < 0x40) return form(0x80 | v, 2);
        if (v < 0x200) return form(0xc00 | v, 3);
        if (v < 0x1000) return form(0xe000 | v, 4);
        if (v < 0x8000) return form(0xf0000 | v, 5);
        if (v < 0x40000) return form(0xf80000 | v, 6);
        if (v < 0x200000) return form(0xfc00000 | v, 7);
        if (v < 0x1000000) return form(0xfe000000 | v, 8);
        nib(7).nib(4);
        return form(v, 8);
    }
    // Raw bytes at a whole-byte position.
    ApiStreamWriter& raw(std::initializer_list<std::uint8_t> list) {
        if (!high) nib(0);
        for (std::uint8_t b : list) bytes.push_back(b);
        return *this;
    }
    // The bytes, with room behind for the reader's fetches ahead.
    std::vector<std::uint8_t> done(std::size_t pad = 16) const {
        std::vector<std::uint8_t> out = bytes;
        out.insert(out.end(), pad, 0);
        return out;
    }
};

// A caller's frame: the saved registers, then its return word and the
// stack words above.
struct Frame {
    t01::SavedRegisters regs{};
    std::uint32_t stack[80]{};  // stack[0] is the return word

    std::uint32_t& reg(int r) { return t01::saved_reg(regs, r); }
    std::uintptr_t stack_address() const { return reinterpret_cast<std::uintptr_t>(&stack[0]); }
};
static_assert(offsetof(Frame, stack) == sizeof(t01::SavedRegisters));

inline std::uint32_t address32(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

struct Outcome {
    int status;       // -1 when the body returned
    std::string out;  // what it wrote to standard output
};

// Runs `body` with standard output going to a file, and answers the status
// it ended with and what it printed.
template <typename F>
Outcome capture(F&& body) {
    std::fflush(stdout);
    int saved = dup(1);
    std::FILE* tmp = std::tmpfile();
    dup2(fileno(tmp), 1);
    int status = exit_status_of(body);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string out;
    std::rewind(tmp);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0) out.append(buf, n);
    std::fclose(tmp);
    return {status, out};
}

}  // namespace t01test
