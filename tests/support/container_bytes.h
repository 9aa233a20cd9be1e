// Small helpers for container tests: hex fixtures, header assembly, and a
// decode into buffers of exactly the declared size (exact_bytes.h), so that
// any read past the source or write past the output is a finding in every
// build.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codec/container/container.h"
#include "tests/support/exact_bytes.h"
#include "format/header_number.h"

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
inline std::string as_text(const bytes& b) { return std::string(b.begin(), b.end()); }

inline bytes operator+(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The shortest header number of v.
inline bytes hdr_number(std::uint32_t v) {
    bytes out;
    t01::put_hdr(out, v);
    return out;
}

// The 16 header bytes of a container of `method`.
inline bytes container_head(std::uint8_t method) {
    bytes h{method};
    h.insert(h.end(), t01::container_signature.begin(), t01::container_signature.end());
    return h;
}

// The size the container declares, or -1 when the bytes are none; the
// bytes are handed over as the callers of cmp_getsize do, zero-padded.
inline std::int32_t declared_size(bytes c) {
    c.resize(t01::container_probe_bytes, 0);
    return t01::cmp_getsize(c.data());
}

// Decodes the first `src_len` bytes of `c` (all of them by default) into a
// buffer of exactly `size` bytes; nullopt when cmp_decode fails. A result
// other than 0 or -1 is a test failure, and so is a copy of the 0x83 or 0x85
// decoder (plain, and wide where the processor has SSE2) that answers
// otherwise than the one cmp_decode chose, or writes other bytes.
inline std::optional<bytes> decode_exact(const bytes& c, std::uint32_t size,
                                         std::size_t src_len = SIZE_MAX) {
    if (src_len > c.size()) src_len = c.size();
    const ExactBytes src(std::span<const std::uint8_t>(c).first(src_len));
    const ExactBytes dst(size);
    const int result = t01::cmp_decode(src.data, dst.data, src_len);
    EXPECT_TRUE(result == 0 || result == -1) << "cmp_decode answered " << result;
    const bool byte_lz = src_len > 0 && (c[0] == 0x83 || c[0] == 0x85);
    for (const t01::ByteLzCopy copy : {t01::ByteLzCopy::plain, t01::ByteLzCopy::wide}) {
        if (!byte_lz || (copy == t01::ByteLzCopy::wide && t01::byte_lz_copy_here() != copy)) continue;
        const ExactBytes other(size);
        EXPECT_EQ(t01::cmp_decode(src.data, other.data, src_len, copy), result) << "copy " << int(copy);
        if (result == 0) {
            EXPECT_TRUE(std::equal(dst.data, dst.data + size, other.data)) << "copy " << int(copy);
        }
    }
    if (result != 0) return std::nullopt;
    return bytes(dst.data, dst.data + size);
}

// Decodes with the size the container declares.
inline std::optional<bytes> decode_declared(const bytes& c) {
    const std::int32_t size = declared_size(c);
    if (size < 0) return std::nullopt;
    return decode_exact(c, static_cast<std::uint32_t>(size));
}

}  // namespace t01test
