// Broken containers of every method: truncated at every byte, bytes
// flipped at random, bad type bytes, sizes far beyond the data, distances
// before the start. Each decode runs on buffers of exactly the source length
// and the declared size, which end where their bytes do in every build
// (exact_bytes.h), so any byte touched outside them is a finding; here it
// must end with a result, 0 or -1.
#include "tests/support/container_bytes.h"

#include <gtest/gtest.h>

#include <random>

using namespace t01test;

namespace {

// Small well-formed containers, one per method and model type.
struct sample {
    const char* what;
    bytes container;
    std::string text;
};

std::vector<sample> samples() {
    return {
        {"0x83", container_head(0x83) + from_hex("13 03 01 13 61 62 63 55"), "abcabcabc"},
        {"0x85", container_head(0x85) + from_hex("13 03 01 0c 61 62 63 55"), "abcabcabc"},
        {"0x85 extended", container_head(0x85) + from_hex("13 03 01 0c 61 62 63 50 01"), "abcabcabc"},
        {"0x89 type 1", container_head(0x89) + from_hex("13 21 CF 66 4C 21 9C C9 90 00"), "abcabcabc"},
        {"0x89 type 5", container_head(0x89) + from_hex("13 15 13 C9 E3 71 35 78 23 2F"), "abcabcabc"},
    };
}

TEST(Malformed, TruncatedAtEveryByteFails) {
    for (const auto& s : samples()) {
        const auto whole = decode_exact(s.container, 9);
        ASSERT_TRUE(whole) << s.what;
        EXPECT_EQ(std::string(whole->begin(), whole->end()), s.text);
        for (std::size_t len = 0; len < s.container.size(); ++len)
            EXPECT_FALSE(decode_exact(s.container, 9, len)) << s.what << " cut at " << len;
    }
}

// What must hold for any bytes behind a container's header: what
// cmp_getsize calls no container does not decode; anything else decodes
// into exactly the size it declares, or fails. Declared sizes beyond the
// runtime's areas are not decoded, as no caller would.
constexpr std::int32_t largest_decoded = 1 << 20;

struct Outcomes {
    int decoded = 0;
    int failed = 0;
};

void decode_any(const bytes& c, Outcomes& seen) {
    const std::int32_t size = declared_size(c);
    if (size < 0) {
        EXPECT_FALSE(decode_exact(c, 9)) << "no container decoded";
        ++seen.failed;
    } else if (size > largest_decoded) {
        return;
    } else if (decode_exact(c, static_cast<std::uint32_t>(size))) {
        ++seen.decoded;
    } else {
        ++seen.failed;
    }
}

TEST(Malformed, RandomBitFlipsEndWithAResult) {
    std::mt19937 rng(20240611);
    for (const auto& s : samples()) {
        Outcomes seen;
        for (int round = 0; round < 3000; ++round) {
            bytes c = s.container;
            const int flips = 1 + static_cast<int>(rng() % 3);
            for (int i = 0; i < flips; ++i) {
                // Keep the header intact, so the decoder is reached.
                const std::size_t at = 16 + rng() % (c.size() - 16);
                c[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            }
            decode_any(c, seen);
        }
        // The flips reach both ends of the decoder.
        EXPECT_GT(seen.decoded, 0) << s.what;
        EXPECT_GT(seen.failed, 0) << s.what;
    }
}

TEST(Malformed, RandomDataBehindEachHeader) {
    std::mt19937 rng(7);
    const bytes heads[] = {
        from_hex("03 01"), from_hex("1f 01"), from_hex(""),  // 0x83/0x85 options, 0x89 raw
        from_hex("11"), from_hex("15"), from_hex("19 7f"), from_hex("09 ff ff"), from_hex("01 ff"),
    };
    for (std::uint8_t method : bytes{0x83, 0x85, 0x89}) {
        Outcomes seen;
        for (const auto& head : heads) {
            for (int round = 0; round < 400; ++round) {
                const std::uint32_t size = 1 + rng() % 3000;
                bytes c = container_head(method) + hdr_number(size) + head;
                const std::size_t n = rng() % 200;
                for (std::size_t i = 0; i < n; ++i) c.push_back(static_cast<std::uint8_t>(rng()));
                ASSERT_EQ(declared_size(c), static_cast<std::int32_t>(size));
                decode_any(c, seen);
            }
        }
        EXPECT_GT(seen.failed, 0) << int(method);
    }
}

TEST(Malformed, BadTypeBytesFailBeforeAnyOutput) {
    for (int type_byte = 0; type_byte < 256; ++type_byte) {
        if (!(type_byte & 1) || (type_byte & 2)) continue;  // read as options, not a type byte
        const unsigned type = static_cast<unsigned>(type_byte) & 15, index = static_cast<unsigned>(type_byte) >> 4;
        const bool valid = (type == 1 && index <= 2) || ((type == 5 || type == 9) && index <= 1);
        if (valid) continue;
        const bytes c = container_head(0x89) + from_hex("07") +
                        bytes{static_cast<std::uint8_t>(type_byte)} + from_hex("00 00 00 00 00 00 00 00");
        EXPECT_FALSE(decode_exact(c, 3)) << type_byte;
    }
}

TEST(Malformed, DeclaredSizeFarBeyondTheDataFails) {
    // A valid start, then the source runs out long before 1 MiB is written.
    const std::uint32_t size = 1u << 20;
    for (const auto& s : samples()) {
        bytes c = container_head(s.container[0]) + hdr_number(size);
        const std::size_t data_at = c.size();
        c.insert(c.end(), s.container.begin() + 17, s.container.end());
        if (s.container[0] != 0x89) c[data_at] = 0x1f;  // options: w = 15, room for 8 MiB
        EXPECT_FALSE(decode_exact(c, size)) << s.what;
    }
}

TEST(Malformed, DistanceBeforeTheStartFails) {
    const struct {
        const char* what;
        const char* hex;
    } cases[] = {
        {"0x83 distance 4 after 3 bytes", "83 13 03 01 13 61 62 63 57"},
        {"0x83 long distance", "83 13 03 01 13 61 62 63 50 ff ff ff 01"},
        {"0x85 rep3 after 3 bytes", "85 13 03 01 0c 61 62 63 57"},
        {"0x85 k = 4 beyond", "85 13 03 01 0c 61 62 63 59 07"},
        {"0x85 extended k beyond", "85 13 03 01 0c 61 62 63 50 fe fe fe fe 01"},
    };
    for (const auto& c : cases) {
        bytes b = from_hex(c.hex);
        bytes full = container_head(b[0]) + bytes(b.begin() + 1, b.end());
        EXPECT_FALSE(decode_exact(full, 9)) << c.what;
    }
}

}  // namespace
