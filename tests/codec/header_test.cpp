// Header numbers, offset numbers, the fixed five-byte form and detection.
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
