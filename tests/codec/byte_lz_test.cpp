// Methods 0x83 and 0x85: the worked examples, the options check, and the
// edges of matches (distance equal to what was written, cut at the end).
#include "tests/support/container_bytes.h"

#include <gtest/gtest.h>

using namespace t01test;

namespace {

// A container of `method` whose data behind the size is `data_hex`.
bytes make(std::uint8_t method, std::uint32_t size, const bytes& data) {
    return container_head(method) + hdr_number(size) + data;
}

std::string decoded(const bytes& c, std::uint32_t size) {
    auto out = decode_exact(c, size);
    return out ? std::string(out->begin(), out->end()) : std::string("<fail>");
}

struct lz_case {
    const char* what;
    std::uint8_t method;
    std::uint32_t size;
    const char* data_hex;  // options onward
    const char* expect;    // the decoded text, or "<fail>"
};

TEST(ByteLz, CasesOfBothMethods) {
    const lz_case cases[] = {
        // method 0x83
        {"hello: five literals, the match count is not used", 0x83, 5, "03 01 15 68 65 6c 6c 6f", "hello"},
        {"abc and a match at distance 3 of 6 bytes", 0x83, 9, "03 01 13 61 62 63 55", "abcabcabc"},
        {"literal count from a header number", 0x83, 3, "03 01 10 07 61 62 63", "abc"},
        {"match count from a header number", 0x83, 5, "03 01 02 03 61 62 23", "ababa"},
        {"match length from a header number (0 -> one byte)", 0x83, 3, "03 01 21 61 01 01 01 01", "aaa"},
        {"distance equal to the bytes written", 0x83, 4, "03 01 13 61 62 63 15", "abca"},
        {"distance one byte further back", 0x83, 4, "03 01 13 61 62 63 17", "<fail>"},
        {"extended distance runs into the start", 0x83, 5, "03 01 14 61 62 63 64 14 57", "<fail>"},
        {"last match is cut at the size", 0x83, 9, "03 01 13 61 62 63 f5", "abcabcabc"},
        {"literal run past the end", 0x83, 2, "03 01 13 61 62 63 15", "<fail>"},
        {"reserved number not 0", 0x83, 5, "03 03 15 68 65 6c 6c 6f", "<fail>"},
        {"options bit 0 clear", 0x83, 5, "01 01 15 68 65 6c 6c 6f", "<fail>"},
        {"options bit 5 set", 0x83, 5, "43 01 15 68 65 6c 6c 6f", "<fail>"},
        {"options bit 6: one number skipped", 0x83, 5, "83 02 91 01 15 68 65 6c 6c 6f", "hello"},
        {"options bit 6 with the skipped number cut", 0x83, 5, "83", "<fail>"},
        {"data ends inside a match", 0x83, 9, "03 01 13 61 62 63", "<fail>"},
        // The distance number in every length, read at once (four bytes left
        // in the source) or byte by byte (near the end, or longer).
        {"distance in two bytes, the source ending behind them", 0x83, 8, "03 01 14 61 62 63 64 30 07", "abcdabcd"},
        {"distance in two bytes, more data behind", 0x83, 9, "03 01 14 61 62 63 64 30 07 11 65", "abcdabcde"},
        {"distance in three bytes", 0x83, 9, "03 01 14 61 62 63 64 30 00 07 11 65", "abcdabcde"},
        {"distance in four bytes", 0x83, 9, "03 01 14 61 62 63 64 30 00 00 07 11 65", "abcdabcde"},
        {"distance in five bytes", 0x83, 9, "03 01 14 61 62 63 64 30 00 00 00 07 11 65", "abcdabcde"},
        {"distance bytes with their high bits", 0x83, 9, "03 01 14 61 62 63 64 30 fe 81 11 65", "<fail>"},
        {"distance number not ended", 0x83, 8, "03 01 14 61 62 63 64 30 00 00 00", "<fail>"},
        // method 0x85
        {"abc then rep2 (distance 3) for 6 bytes", 0x85, 9, "03 01 0c 61 62 63 55", "abcabcabc"},
        {"abc then extended code k = 8 (distance 3)", 0x85, 9, "03 01 0c 61 62 63 50 01", "abcabcabc"},
        {"rep0 starts as 1", 0x85, 4, "03 01 0c 61 62 63 11", "abcc"},
        {"rep3 (4) before 4 bytes were written", 0x85, 5, "03 01 0c 61 62 63 17", "<fail>"},
        {"k = 6 and 7 are distances 1 and 2", 0x85, 7, "03 01 14 61 62 63 1f 1d", "abcbccc"},
        {"k = 4: rep0 + (offset + 1)", 0x85, 5, "03 01 0c 61 62 63 19 01", "abcbc"},
        {"k = 5: rep0 - (offset + 1), with rep0 = 3", 0x85, 7, "03 01 14 61 62 63 15 1b 01", "abcabab"},
        {"k = 5 giving a distance of 0", 0x85, 5, "03 01 0c 61 62 63 1b 01", "<fail>"},
        {"length from an offset number plus 16", 0x85, 20, "03 01 03 61 01 05", "aaaaaaaaaaaaaaaaaaaa"},
        {"sixteen zero bits: 17 plus a header number", 0x85, 18, "03 01 00 00 03 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61",
         "aaaaaaaaaaaaaaaaaa"},
        {"nine literals: the count's bits in two reservoir bytes", 0x85, 9, "03 01 00 01 61 62 63 64 65 66 67 68 69",
         "abcdefghi"},
        {"options bit 5 set", 0x85, 9, "43 01 0c 61 62 63 55", "<fail>"},
        {"reserved number not 0", 0x85, 9, "03 05 0c 61 62 63 55", "<fail>"},
        {"reservoir byte missing", 0x85, 9, "03 01", "<fail>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decoded(make(c.method, c.size, from_hex(c.data_hex)), c.size), c.expect) << c.what;
}

// The distance forms again, far enough from both ends for the decoder's
// fast half (which reads a match byte and three distance bytes at once):
// 40 literals follow the match.
TEST(ByteLz, DistanceFormsAwayFromTheEnds) {
    const std::string tail(40, 'z');
    const struct {
        const char* match_hex;
        const char* expect_head;  // before the tail, or "<fail>"
    } cases[] = {
        {"37", "abcdabcd"},           {"30 07", "abcdabcd"},       {"30 00 07", "abcdabcd"},
        {"30 00 00 07", "abcdabcd"},  {"30 00 00 00 07", "abcdabcd"}, {"30 01", "abcddddd"},
        {"30 fe 81", "<fail>"},       {"3f", "<fail>"},             {"07 0b", "abcdabcdab"},  // length 6 from a number
    };
    for (const auto& c : cases) {
        const bytes data = from_hex("03 01 14 61 62 63 64") + from_hex(c.match_hex) + from_hex("10 51") +
                           bytes(tail.begin(), tail.end());
        const bool fails = std::string(c.expect_head) == "<fail>";
        const std::string want = fails ? "<fail>" : c.expect_head + tail;
        const auto size = static_cast<std::uint32_t>(fails ? 48 : want.size());
        EXPECT_EQ(decoded(make(0x83, size, data), size), want) << c.match_hex;
    }
}

// The recent distances after each kind of update: k = 2 (rep2 to the
// front), k = 1 (swap), k = 2 again, k = 3 (rep3 to the front).
TEST(ByteLz, ReservoirMethodUpdatesRecentDistances) {
    // Reservoir 0xfc: counts 3, 1, 1, 1, 1, 1; then 0x0f: 1, 1.
    const bytes data = from_hex("03 01 fc 61 62 63 55 78 23 79 15 0f 7a 17");
    // abc | rep2 = 3, 6 bytes      -> 3 1 2 4
    // x   | rep1 = 1, 3 bytes      -> 1 3 2 4
    // y   | rep2 = 2, 2 bytes (xy) -> 2 1 3 4
    // z   | rep3 = 4, 2 bytes (yx) -> 4 2 1 3
    EXPECT_EQ(decoded(make(0x85, 19, data), 19), "abcabcabcxxxxyxyzyx");
}

TEST(ByteLz, SizeClassBoundsTheSize) {
    // 257 bytes of 'a': one literal and one match of 256 at distance 1.
    const bytes body = from_hex("01 11 61 01 02 ff");
    EXPECT_EQ(decoded(make(0x83, 257, from_hex("03") + body), 257), "<fail>");  // w = 0: 256 at most
    EXPECT_EQ(decoded(make(0x83, 257, from_hex("07") + body), 257), std::string(257, 'a'));
    EXPECT_EQ(decoded(make(0x83, 256, from_hex("03") + body), 256), std::string(256, 'a'));
    // w = 15 allows 8 MiB and no more.
    const bytes too_big = make(0x83, (8u << 20) + 1, from_hex("1f") + body);
    EXPECT_EQ(t01::cmp_decode(too_big.data(), nullptr, too_big.size()), -1);
}

TEST(ByteLz, SizeZeroWritesNothingForEveryMethod) {
    for (std::uint8_t method : bytes{0x83, 0x85, 0x89}) {
        const bytes c = container_head(method) + from_hex("01");
        EXPECT_EQ(t01::cmp_decode(c.data(), nullptr, c.size()), 0) << int(method);
    }
    const bytes other = container_head(0x87) + from_hex("01");
    EXPECT_EQ(t01::cmp_decode(other.data(), nullptr, other.size()), -1);
}

}  // namespace
