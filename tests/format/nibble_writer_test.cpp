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

std::string nibbles_of(const t01::nibble_writer& w) {
    std::string out;
    for (std::size_t i = 0; i < t01::nibble_count(w); ++i) {
        if (!out.empty()) out += ' ';
        std::uint8_t b = w.bytes[i / 2];
        out += "0123456789abcdef"[i % 2 ? b & 0xf : b >> 4];
    }
    return out;
}

// Reads one number back from what the writer wrote, with room behind it.
std::uint32_t read_back(const t01::nibble_writer& w, std::size_t* used = nullptr) {
    bytes b = w.bytes;
    b.insert(b.end(), 16, 0);
    t01::NibbleStream s;
    t01::nibble_start(s, b.data());
    std::uint32_t v = t01::getnum_stream(s, false);
    if (used) *used = static_cast<std::size_t>(2 * (s.next_byte - b.data()) - s.held);
    return v;
}

TEST(NibbleWriter, FormsAsDocumented) {
    using t01::number_form;
    const struct {
        std::uint32_t value;
        number_form form;
        const char* nibbles;
    } cases[] = {
        {5, number_form::shortest, "5"},
        {6, number_form::shortest, "6"},
        {7, number_form::shortest, "8 7"},
        {0x1c, number_form::shortest, "9 c"},
        {0x1e8, number_form::shortest, "d e 8"},
        {0x123, number_form::plain4, "e 1 2 3"},
        {0x1234, number_form::shortest, "f 1 2 3 4"},
        {0xffffff, number_form::plain8, "f e f f f f f f"},
        {0xffffff, number_form::shortest, "7 b 9 9 6 3"},
        {0x40000, number_form::shortest, "7 b 8 9 0 4"},
        {0x1234, number_form::bytes2, "7 2 1 2 3 4"},
        {0x1234, number_form::le16, "7 b c 3 4 1 2"},
        {0x12345678, number_form::le32, "7 b d 7 8 5 6 3 4 1 2"},
        {0x12345678, number_form::le64, "7 b e 7 8 5 6 3 4 1 2 0 0 0 0 0 0 0 0"},
        {40, number_form::shift, "7 b 8 3 5"},
        {31, number_form::ones, "7 b 9 5 0"},
        {0xffffffff, number_form::shortest, "7 0"},
        {0xffffffff, number_form::minus1, "7 0"},
        {0xabc, number_form::counted, "7 b a 3 a b c"},
        {0x12345678, number_form::shortest, "7 4 1 2 3 4 5 6 7 8"},
        {0x80000000, number_form::shortest, "7 b 8 9 d 4"},
        {0x7fffffff, number_form::shortest, "7 b 9 9 d 3"},
        {0x5a, number_form::bytes6, "7 6 0 0 0 0 0 0 0 0 0 0 5 a"},
        {0x12, number_form::plain16, "f f 0 0 0 0 0 0 0 0 0 0 0 0 1 2"},
        {0x12, number_form::plain20, "f f 8 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 2"},
    };
    for (const auto& c : cases) {
        t01::nibble_writer w;
        ASSERT_TRUE(t01::put_number_as(w, c.value, c.form)) << c.nibbles;
        EXPECT_EQ(nibbles_of(w), c.nibbles);
    }
}

TEST(NibbleWriter, RefusesValuesAFormCannotHold) {
    using t01::number_form;
    const struct {
        std::uint32_t value;
        number_form form;
    } cases[] = {
        {7, number_form::plain1},  {8, number_form::plain1},    {64, number_form::plain2},
        {0x1000000, number_form::plain8}, {256, number_form::bytes1}, {0x10000, number_form::le16},
        {5, number_form::minus1},
    };
    for (const auto& c : cases) {
        t01::nibble_writer w;
        EXPECT_FALSE(t01::put_number_as(w, c.value, c.form)) << c.value;
        EXPECT_EQ(t01::nibble_count(w), 0u);
    }
}

// Every exact form of every value reads back as the value, using exactly
// the nibbles written; the shortest form is never longer than another.
TEST(NibbleWriter, ExactFormsReadBack) {
    using t01::number_form;
    std::vector<std::uint32_t> values;
    for (std::uint32_t v = 0; v < 600; ++v) values.push_back(v);
    for (int bit = 0; bit < 32; ++bit)
        for (std::uint32_t d : {0u, 1u, 0xffffffffu}) values.push_back((1u << bit) + d);
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) values.push_back(rng());
    const number_form forms[] = {
        number_form::shortest, number_form::plain1, number_form::plain2, number_form::plain3,
        number_form::plain4, number_form::plain5, number_form::plain6, number_form::plain7,
        number_form::plain8, number_form::plain16, number_form::bytes1, number_form::bytes2,
        number_form::bytes3, number_form::bytes4, number_form::bytes5, number_form::bytes6,
        number_form::shift, number_form::ones, number_form::counted, number_form::le16,
        number_form::le32, number_form::le64, number_form::minus1,
    };
    for (std::uint32_t v : values) {
        t01::nibble_writer shortest;
        t01::put_number(shortest, v);
        for (number_form f : forms) {
            t01::nibble_writer w;
            if (!t01::put_number_as(w, v, f)) continue;
            std::size_t used = 0;
            EXPECT_EQ(read_back(w, &used), v) << v << " form " << static_cast<int>(f);
            EXPECT_EQ(used, t01::nibble_count(w)) << v << " form " << static_cast<int>(f);
            EXPECT_LE(t01::nibble_count(shortest), t01::nibble_count(w)) << v;
        }
    }
}

TEST(NibbleWriter, PacksAcrossBytesHighFirst) {
    t01::nibble_writer w;
    t01::put_number(w, 3);
    t01::put_number(w, 0x1e8);
    const std::uint8_t raw[] = {0xab, 0xcd};
    t01::put_byte_nibbles(w, raw);
    t01::put_number(w, 1);
    EXPECT_EQ(w.bytes, (bytes{0x3d, 0xe8, 0xab, 0xcd, 0x10}));
    EXPECT_EQ(t01::nibble_count(w), 9u);
}

}  // namespace
