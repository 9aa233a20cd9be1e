// Where a text pass writes its output.
//
// The passes write into the frame's fixed output buffer through an
// `OutCursor`. Every write checks the room that is left first; a pass whose
// output does not fit ends the run through `output_full` (a message on
// standard error and exit code 1, before any output file is written), so the
// buffer is never written past. The check is one compare per piece written
// (a copied run of text, a translated statement), not per byte.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

namespace tools {

struct OutCursor {
    char* begin;  // start of the buffer
    char* pos;    // next byte to write
    char* end;    // one past the last byte of the buffer
};

inline OutCursor make_out_cursor(std::span<char> buffer) {
    return {buffer.data(), buffer.data(), buffer.data() + buffer.size()};
}

// Writes "too large output: over %u bytes\n" with the buffer's size to
// standard error and ends the run with exit code 1.
[[noreturn]] void output_full(const OutCursor& out);

// Most pieces are a few bytes (a register name, a cell, a short line), for
// which a call of the library's memcpy cost more than the copy: up to 32
// bytes are copied as two blocks of fixed size that overlap in the middle,
// each within the piece.
inline void put(OutCursor& out, const char* bytes, std::size_t n) {
    if (n > static_cast<std::size_t>(out.end - out.pos)) output_full(out);
    char* to = out.pos;
    if (n > 16 && n <= 32) {
        std::memcpy(to, bytes, 16);
        std::memcpy(to + n - 16, bytes + n - 16, 16);
    } else if (n >= 8 && n <= 16) {
        std::memcpy(to, bytes, 8);
        std::memcpy(to + n - 8, bytes + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, bytes, 4);
        std::memcpy(to + n - 4, bytes + n - 4, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) to[i] = bytes[i];
    } else {
        std::memcpy(to, bytes, n);
    }
    out.pos += n;
}

inline void put(OutCursor& out, std::string_view text) { put(out, text.data(), text.size()); }

inline void put(OutCursor& out, char c) {
    if (out.pos == out.end) output_full(out);
    *out.pos++ = c;
}

}  // namespace tools
