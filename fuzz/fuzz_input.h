// Taking one fuzz input apart into the pieces a harness needs.
//
// Every take stops at the input's end: a byte past it reads as 0, a run
// past it comes out shorter. So any input, however short, is a whole case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace t01fuzz {

struct fuzz_input {
    const std::uint8_t* at;
    const std::uint8_t* end;

    std::size_t left() const { return static_cast<std::size_t>(end - at); }

    std::uint8_t byte() { return at < end ? *at++ : 0; }

    std::uint32_t word16() {
        std::uint32_t lo = byte();
        return lo | std::uint32_t{byte()} << 8;
    }

    std::uint32_t word32() {
        std::uint32_t lo = word16();
        return lo | word16() << 16;
    }

    // The next `n` bytes (fewer at the end), as their own allocation of
    // exactly that size, so that the sanitizer sees any read behind them.
    std::vector<std::uint8_t> take(std::size_t n) {
        if (n > left()) n = left();
        std::vector<std::uint8_t> part(at, at + n);
        at += n;
        return part;
    }

    std::vector<std::uint8_t> rest() { return take(left()); }
};

// A NUL-terminated copy of the bytes up to the first NUL, as the text tools
// hold their input.
inline std::vector<char> as_text(const std::vector<std::uint8_t>& bytes) {
    std::vector<char> text;
    text.reserve(bytes.size() + 1);
    for (std::uint8_t b : bytes) {
        if (b == 0) break;
        text.push_back(static_cast<char>(b));
    }
    text.push_back('\0');
    text.shrink_to_fit();
    return text;
}

}  // namespace t01fuzz
