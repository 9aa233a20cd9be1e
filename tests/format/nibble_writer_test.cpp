// The nibble writer in-process: the forms it writes, nibble by nibble, and
// what the shared reader reads back from them.
#include "format/nibble_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "format/nibble_stream.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// Spells the written nibbles in the form the tables use: a byte 0x9c gives "9 c", the even index
// taking the high half. The loop runs to nibble_count and not to the end of the bytes, so the
// unused low half after an odd count does not show up as a digit.
std::string nibbles_of(const t01::NibbleWriter& w) {
    std::string out;
    for (std::size_t i = 0; i < t01::nibble_count(w); ++i) {
        if (!out.empty()) out += ' ';
        std::uint8_t b = w.bytes[i / 2];
        out += "0123456789abcdef"[i % 2 ? b & 0xf : b >> 4];
    }
    return out;
}

// Reads one number back from what the writer wrote, with room behind it.
std::uint32_t read_back(const t01::NibbleWriter& w, std::size_t* used = nullptr) {
    // A copy, so that the padding for the reader's read-ahead does not end up in the writer under
    // test.
    bytes b = w.bytes;
    b.insert(b.end(), 16, 0);
    t01::NibbleStream s;
    t01::nibble_start(s, b.data());
    std::uint32_t v = t01::getnum_stream(s, false);
    // Two nibbles per fetched byte, less those still held in the ring. Starting fetches 8 bytes,
    // so after "d e 8" 13 of 16 nibbles are held and 3 were used.
    if (used) *used = static_cast<std::size_t>(2 * (s.next_byte - b.data()) - s.held);
    return v;
}

TEST(NibbleWriter, FormsAsDocumented) {
    using t01::NumberForm;
    // 7 takes two nibbles because a lone 7 is the escape. In the shift form 0x40000 is 4 << 16,
    // with 16 written "9 0"; 1 << 18 would be as long, so the table also pins which of equally
    // short spellings is chosen. The ones form fills the shifted-in bits with ones: 0xffffff is (3
    // + 1 << 22) - 1, six nibbles against the eight of plain8.
    const struct {
        std::uint32_t value;
        NumberForm form;
        const char* nibbles;
    } cases[] = {
        {5, NumberForm::shortest, "5"},
        {6, NumberForm::shortest, "6"},
        {7, NumberForm::shortest, "8 7"},
        {0x1c, NumberForm::shortest, "9 c"},
        {0x1e8, NumberForm::shortest, "d e 8"},
        {0x123, NumberForm::plain4, "e 1 2 3"},
        {0x1234, NumberForm::shortest, "f 1 2 3 4"},
        {0xffffff, NumberForm::plain8, "f e f f f f f f"},
        {0xffffff, NumberForm::shortest, "7 b 9 9 6 3"},
        {0x40000, NumberForm::shortest, "7 b 8 9 0 4"},
        {0x1234, NumberForm::bytes2, "7 2 1 2 3 4"},
        {0x1234, NumberForm::le16, "7 b c 3 4 1 2"},
        {0x12345678, NumberForm::le32, "7 b d 7 8 5 6 3 4 1 2"},
        {0x12345678, NumberForm::le64, "7 b e 7 8 5 6 3 4 1 2 0 0 0 0 0 0 0 0"},
        {40, NumberForm::shift, "7 b 8 3 5"},
        {31, NumberForm::ones, "7 b 9 5 0"},
        {0xffffffff, NumberForm::shortest, "7 0"},
        {0xffffffff, NumberForm::minus1, "7 0"},
        {0xabc, NumberForm::counted, "7 b a 3 a b c"},
        {0x12345678, NumberForm::shortest, "7 4 1 2 3 4 5 6 7 8"},
        {0x80000000, NumberForm::shortest, "7 b 8 9 d 4"},
        {0x7fffffff, NumberForm::shortest, "7 b 9 9 d 3"},
        {0x5a, NumberForm::bytes6, "7 6 0 0 0 0 0 0 0 0 0 0 5 a"},
        {0x12, NumberForm::plain16, "f f 0 0 0 0 0 0 0 0 0 0 0 0 1 2"},
        {0x12, NumberForm::plain20, "f f 8 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 2"},
    };
    for (const auto& c : cases) {
        t01::NibbleWriter w;
        ASSERT_TRUE(t01::put_number_as(w, c.value, c.form)) << c.nibbles;
        EXPECT_EQ(nibbles_of(w), c.nibbles);
    }
}

TEST(NibbleWriter, RefusesValuesAFormCannotHold) {
    using t01::NumberForm;
    // Mostly the first value past a form's range: two nibbles carry 6 bits, so 64 is out, and
    // plain8 carries 24. minus1 can express 0xffffffff alone.
    const struct {
        std::uint32_t value;
        NumberForm form;
    } cases[] = {
        {7, NumberForm::plain1},  {8, NumberForm::plain1},    {64, NumberForm::plain2},
        {0x1000000, NumberForm::plain8}, {256, NumberForm::bytes1}, {0x10000, NumberForm::le16},
        {5, NumberForm::minus1},
    };
    for (const auto& c : cases) {
        t01::NibbleWriter w;
        EXPECT_FALSE(t01::put_number_as(w, c.value, c.form)) << c.value;
        // A refusal must leave nothing behind, or a caller trying another form next would append
        // to a partial number.
        EXPECT_EQ(t01::nibble_count(w), 0u);
    }
}

// Every exact form of every value reads back as the value, using exactly
// the nibbles written; the shortest form is never longer than another.
TEST(NibbleWriter, ExactFormsReadBack) {
    using t01::NumberForm;
    std::vector<std::uint32_t> values;
    for (std::uint32_t v = 0; v < 600; ++v) values.push_back(v);
    // Each power of two and its neighbours, where widths change and the shift and ones forms pay
    // off. Adding 0xffffffff wraps around to one less.
    for (int bit = 0; bit < 32; ++bit)
        for (std::uint32_t d : {0u, 1u, 0xffffffffu}) values.push_back((1u << bit) + d);
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) values.push_back(rng());
    // plain20 is absent because the reader's ring holds 16 nibbles and a longer plain form reads
    // stale slots. plain16 reads back exactly only because read_back starts with a full ring.
    const NumberForm forms[] = {
        NumberForm::shortest, NumberForm::plain1, NumberForm::plain2, NumberForm::plain3,
        NumberForm::plain4, NumberForm::plain5, NumberForm::plain6, NumberForm::plain7,
        NumberForm::plain8, NumberForm::plain16, NumberForm::bytes1, NumberForm::bytes2,
        NumberForm::bytes3, NumberForm::bytes4, NumberForm::bytes5, NumberForm::bytes6,
        NumberForm::shift, NumberForm::ones, NumberForm::counted, NumberForm::le16,
        NumberForm::le32, NumberForm::le64, NumberForm::minus1,
    };
    for (std::uint32_t v : values) {
        t01::NibbleWriter shortest;
        t01::put_number(shortest, v);
        for (NumberForm f : forms) {
            t01::NibbleWriter w;
            // Refusal is normal here, as most values do not fit every form.
            if (!t01::put_number_as(w, v, f)) continue;
            std::size_t used = 0;
            EXPECT_EQ(read_back(w, &used), v) << v << " form " << static_cast<int>(f);
            EXPECT_EQ(used, t01::nibble_count(w)) << v << " form " << static_cast<int>(f);
            EXPECT_LE(t01::nibble_count(shortest), t01::nibble_count(w)) << v;
        }
    }
}

// 3 and "d e 8" fill two whole bytes, so the raw bytes land aligned. The last 1 takes a high half,
// leaving five bytes but a count of 9, not 10.
TEST(NibbleWriter, PacksAcrossBytesHighFirst) {
    t01::NibbleWriter w;
    t01::put_number(w, 3);
    t01::put_number(w, 0x1e8);
    const std::uint8_t raw[] = {0xab, 0xcd};
    t01::put_byte_nibbles(w, raw);
    t01::put_number(w, 1);
    EXPECT_EQ(w.bytes, (bytes{0x3d, 0xe8, 0xab, 0xcd, 0x10}));
    EXPECT_EQ(t01::nibble_count(w), 9u);
}

}  // namespace
