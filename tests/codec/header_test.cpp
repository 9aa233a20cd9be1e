// Header numbers, offset numbers, their writers, the fixed five-byte form
// and detection.
#include "tests/support/container_bytes.h"
#include "format/header_number.h"

#include <gtest/gtest.h>

using namespace t01test;

namespace {

struct number_case {
    const char* hex;
    bool ends;             // the number ends within the bytes
    std::uint32_t value;
    std::size_t length;    // bytes it takes
};

TEST(HeaderNumber, ReadsTheWorkedExamples) {
    const number_case cases[] = {
        {"01", true, 0, 1},
        {"0B", true, 5, 1},
        {"FF", true, 127, 1},
        {"02 91", true, 200, 2},
        {"00 00 0B", true, 5, 3},          // leading zero groups are allowed
        {"FE FF", true, 16383, 2},
        {"0B 77", true, 5, 1},             // stops at the first byte with bit 0 set
        {"FE FE FE FE FF", true, 0x7FFFFFFF, 5},
        {"02 00 00 00 00 01", true, 0, 6},  // bits shifted out above bit 31 are lost
        {"", false, 0, 0},
        {"02", false, 0, 0},
        {"00 00 00", false, 0, 0},
    };
    for (const auto& c : cases) {
        const bytes b = from_hex(c.hex);
        t01::ByteSource src{b.data(), b.data() + b.size()};
        std::uint32_t v = 12345;
        EXPECT_EQ(t01::getnum_hdr(src, v), c.ends) << c.hex;
        if (c.ends) {
            EXPECT_EQ(v, c.value) << c.hex;
            EXPECT_EQ(static_cast<std::size_t>(src.at - b.data()), c.length) << c.hex;
        }
    }
}

TEST(OffsetNumber, EachValueHasOneEncodingAndLongOnesSaturate) {
    const number_case cases[] = {
        {"01", true, 0, 1},
        {"FF", true, 127, 1},
        {"00 01", true, 128, 2},
        {"02 01", true, 256, 2},
        {"FE FF", true, 16511, 2},
        {"00 00 01", true, 16512, 3},
        {"FE FE FF", true, 2113663, 3},
        {"00 00 00 00 01", true, 128u + 16384u + 2097152u + 268435456u, 5},
        {"FE FE FE FE FF", true, 0xFFFFFFFF, 5},
        {"00 00 00 00 00 00 00 01", true, 0xFFFFFFFF, 8},
        {"00 00", false, 0, 0},
    };
    for (const auto& c : cases) {
        const bytes b = from_hex(c.hex);
        t01::ByteSource src{b.data(), b.data() + b.size()};
        std::uint32_t v = 12345;
        EXPECT_EQ(t01::getnum_off(src, v), c.ends) << c.hex;
        if (c.ends) {
            EXPECT_EQ(v, c.value) << c.hex;
            EXPECT_EQ(static_cast<std::size_t>(src.at - b.data()), c.length) << c.hex;
        }
    }
}

// The encoders' writers, against encodings worked out from the
// rules above: the shortest header number, and the one offset number of
// each value, through the 64-bit appending forms and, for 32-bit values,
// the forms that write 32-bit values in place (the byte-oriented
// methods'); byte counts alike, and the readers give the values back.
TEST(NumberWriters, WriteTheReadersBytesInBothWidths) {
    struct writer_case {
        std::uint64_t value;
        const char* hdr;
        const char* off;
    };
    const writer_case cases[] = {
        {0, "01", "01"},
        {127, "FF", "FF"},
        {128, "02 01", "00 01"},
        {200, "02 91", "00 91"},
        {16383, "FE FF", "FC FF"},
        {16511, "02 00 FF", "FE FF"},
        {16512, "02 02 01", "00 00 01"},
        {2113663, "02 02 00 FF", "FE FE FF"},
        {2113664, "02 02 02 01", "00 00 00 01"},
        {270549119, "02 02 02 00 FF", "FE FE FE FF"},
        {270549120, "02 02 02 02 01", "00 00 00 00 01"},
        {0x7FFFFFFF, "0E FE FE FE FF", "0C FC FC FC FF"},
        {0xFFFFFFFF, "1E FE FE FE FF", "1C FC FC FC FF"},
        {std::uint64_t{1} << 35, "02 00 00 00 00 01", "FC FC FC FE 01"},
        {UINT64_MAX, "02 FE FE FE FE FE FE FE FE FF", "00 FC FC FC FC FC FC FC FC FF"},
    };
    for (const auto& c : cases) {
        const bytes hdr = from_hex(c.hdr), off = from_hex(c.off);
        bytes out;
        t01::put_hdr(out, c.value);
        EXPECT_EQ(out, hdr) << c.value;
        out.clear();
        t01::put_off(out, c.value);
        EXPECT_EQ(out, off) << c.value;
        EXPECT_EQ(t01::hdr_bytes(c.value), hdr.size()) << c.value;
        EXPECT_EQ(t01::off_bytes(c.value), off.size()) << c.value;
        if (c.value > 0xFFFFFFFF) continue;
        const auto v = static_cast<std::uint32_t>(c.value);
        std::uint8_t at[t01::number_max_bytes<std::uint32_t>];
        EXPECT_EQ(bytes(at, t01::put_hdr_at(at, v)), hdr) << v;
        EXPECT_EQ(bytes(at, t01::put_off_at(at, v)), off) << v;
        t01::ByteSource src{off.data(), off.data() + off.size()};
        std::uint32_t back = 0;
        ASSERT_TRUE(t01::getnum_off(src, back)) << v;
        EXPECT_EQ(back, v);
        if (v > 0x7FFFFFFF) continue;  // beyond what a header number reads
        src = {hdr.data(), hdr.data() + hdr.size()};
        ASSERT_TRUE(t01::getnum_hdr(src, back)) << v;
        EXPECT_EQ(back, v);
    }
}

TEST(HeaderNumber, FixedFiveByteFormReadsBack) {
    std::uint8_t out[5];
    t01::hdr_fixed5(4, out);
    EXPECT_EQ(bytes(out, out + 5), from_hex("00 00 00 00 09"));
    for (std::uint32_t v : {0u, 1u, 4u, 127u, 128u, 0xFFFEEu, 0x100000u, 0x12345678u, 0x7FFFFFFFu}) {
        t01::hdr_fixed5(v, out);
        t01::ByteSource src{out, out + 5};
        std::uint32_t back = 0;
        ASSERT_TRUE(t01::getnum_hdr(src, back)) << v;
        EXPECT_EQ(back, v);
        EXPECT_EQ(src.at, out + 5) << v;
    }
}

TEST(Detection, SignatureFirstThenMethodThenSize) {
    for (std::uint8_t method : bytes{0x83, 0x85, 0x89})
        EXPECT_EQ(declared_size(container_head(method) + from_hex("02 91")), 200) << int(method);
    EXPECT_EQ(declared_size(container_head(0x87) + from_hex("0B")), -1);
    EXPECT_EQ(declared_size(container_head(0x00) + from_hex("0B")), -1);
    for (std::size_t i = 1; i < 16; ++i) {
        bytes b = container_head(0x83) + from_hex("0B");
        b[i] ^= 0x20;
        EXPECT_EQ(declared_size(b), -1) << "signature byte " << i;
    }
    EXPECT_EQ(declared_size(container_head(0x85) + from_hex("01")), 0);
    EXPECT_EQ(declared_size(container_head(0x89) + from_hex("00 00 0B")), 5);
    EXPECT_EQ(declared_size(container_head(0x89) + from_hex("FE FE FE FE FF")), 0x7FFFFFFF);
}

TEST(Detection, SizeThatDoesNotEndWithinTheProbeIsNoContainer) {
    // A short file: the size runs into the zero filler.
    EXPECT_EQ(declared_size(container_head(0x89) + from_hex("02")), -1);
    EXPECT_EQ(declared_size(container_head(0x89)), -1);
    // Fifteen zero groups and a last byte at offset 31 still end in time...
    EXPECT_EQ(declared_size(container_head(0x89) + bytes(15, 0) + from_hex("0B")), 5);
    // ...one more does not, though the byte that would end it is there.
    bytes longer = container_head(0x89) + bytes(16, 0) + from_hex("0B");
    EXPECT_EQ(t01::cmp_getsize(longer.data()), -1);
}

}  // namespace
