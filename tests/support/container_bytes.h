// Small helpers for container tests: hex fixtures, header assembly, and a
// decode into buffers of exactly the declared size, so that the sanitizer
// build catches any read past the source or write past the output.
#pragma once

#include "codec/container/container.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace t01test {

using bytes = std::vector<std::uint8_t>;

// "83 ff 0a" -> {0x83, 0xFF, 0x0A}; spaces are ignored.
inline bytes from_hex(const std::string& hex) {
    bytes out;
    int nibbles = 0;
    unsigned acc = 0;
    for (char ch : hex) {
        unsigned v;
        if (ch >= '0' && ch <= '9') v = static_cast<unsigned>(ch - '0');
        else if (ch >= 'a' && ch <= 'f') v = static_cast<unsigned>(ch - 'a' + 10);
        else if (ch >= 'A' && ch <= 'F') v = static_cast<unsigned>(ch - 'A' + 10);
        else continue;
        acc = acc * 16 + v;
        if (++nibbles == 2) {
            out.push_back(static_cast<std::uint8_t>(acc));
            nibbles = 0;
            acc = 0;
        }
    }
    return out;
}

inline bytes text_bytes(const std::string& s) { return bytes(s.begin(), s.end()); }

inline bytes operator+(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The shortest header number of v.
inline bytes hdr_number(std::uint32_t v) {
    bytes out{static_cast<std::uint8_t>(((v & 0x7F) << 1) | 1)};
    for (v >>= 7; v != 0; v >>= 7) out.insert(out.begin(), static_cast<std::uint8_t>((v & 0x7F) << 1));
    return out;
}

// The 16 header bytes of a container of `method`.
inline bytes container_head(std::uint8_t method) {
    bytes h{method};
    h.insert(h.end(), t01::container_signature.begin(), t01::container_signature.end());
    return h;
}

// Decodes the first `src_len` bytes of `c` (all of them by default) into a
// buffer of exactly `size` bytes; nullopt when cmp_decode fails.
inline std::optional<bytes> decode_exact(const bytes& c, std::uint32_t size,
                                         std::size_t src_len = SIZE_MAX) {
    if (src_len > c.size()) src_len = c.size();
    // Own heap copies of exact length: one byte too far is a sanitizer report.
    std::unique_ptr<std::uint8_t[]> src(new std::uint8_t[src_len ? src_len : 1]);
    std::copy(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(src_len), src.get());
    std::unique_ptr<std::uint8_t[]> dst(new std::uint8_t[size ? size : 1]);
    if (t01::cmp_decode(src.get(), dst.get(), src_len) != 0) return std::nullopt;
    return bytes(dst.get(), dst.get() + size);
}

// Decodes with the size the container declares.
inline std::optional<bytes> decode_declared(const bytes& c) {
    bytes probe = c;
    probe.resize(std::max<std::size_t>(probe.size(), t01::container_probe_bytes), 0);
    const std::int32_t size = t01::cmp_getsize(probe.data());
    if (size < 0) return std::nullopt;
    return decode_exact(c, static_cast<std::uint32_t>(size));
}

}  // namespace t01test
