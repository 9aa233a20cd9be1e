// The API parameter reader and register operands, in-process: streams in a
// buffer, a fabricated caller frame, and the values each read answers.
#include "runtime/api/api_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "runtime/api/registers.h"
#include "tests/runtime/runtime_test_util.h"

namespace {

using namespace t01test;
using t01::ApiStream;
using t01::getnum_api;

struct Reader {
    Frame frame;
    std::vector<std::uint8_t> buf;
    ApiStream api{};

    explicit Reader(const ApiStreamWriter& w, std::size_t pad = 32) : buf(w.done(pad)) { restart(); }
    void restart() {
        t01::api_stream_start(api, buf.data());
        api.regs = &frame.regs;
        api.stack_words = frame.stack_address();
    }
    std::uint32_t read(int kind = t01::read_ordinary) { return getnum_api(api, kind); }
    const std::uint8_t* at(std::size_t offset) const { return buf.data() + offset; }
};

void set_registers(Frame& f) {
    for (int r = 0; r < 8; ++r) f.reg(r) = 0x11111111u * static_cast<std::uint32_t>(r + 1);
    for (int k = 0; k < 80; ++k) f.stack[k] = 0xa0000000u + static_cast<std::uint32_t>(k);
}

struct ValueCase {
    const char* nibbles;
    int kind;
    std::uint32_t expected;
};

// One read each, with EAX..EDI = 0x11111111 * (r + 1) and stack word k =
// 0xa0000000 + k, EBP set to 3 where a case reads through it.
TEST(GetnumApi, ValueForms) {
    const ValueCase cases[] = {
        {"5", 0, 5},
        {"9 c", 0, 28},
        {"b c", 0, 64},                  // scaled
        {"b c", 1, 60},                  // unscaled
        {"b f", 0, 512},
        {"d f 3", 0, 8192},
        {"d f 3", 1, 499},
        {"d f f", 0, 1024u << 15},
        {"e f c 5", 0, 0x80000000u},
        {"e f c 6", 0, 4038},            // past the scaled range
        {"7 1 3 c", 0, 0x3c},            // escaped forms are never scaled
        {"8 6", 0, 6},                   // 6 in two nibbles is a value
        {"6 0", 0, 0x11111111},          // EAX
        {"6 3", 0, 0x44444444},          // EBX
        {"7 0 0", 0, 0x11111111},        // 7 0 reads as the marker
        {"6 8 8", 0, 0xa0000000},        // the return word
        {"6 8 9", 0, 0xa0000001},        // the word above it
        {"6 c 3 0", 0, 0xa0000000 + 40}, // 48 in three nibbles: a stack word
        {"6 b 4", 0, 0},                 // the zero register
        {"6 b 9", 0, 0x22},              // CL
        {"6 b f", 0, 0x44},              // BH
        {"6 6 8 5", 0, 0x44444444},      // EBP (3) names the register read
    };
    for (const ValueCase& c : cases) {
        Reader r(ApiStreamWriter().nibs(c.nibbles));
        set_registers(r.frame);
        r.frame.reg(5) = 3;
        EXPECT_EQ(r.read(c.kind), c.expected) << c.nibbles << " kind " << c.kind;
    }
}

TEST(GetnumApi, EspOperandIsTheReturnWordAddress) {
    Reader r(ApiStreamWriter().nibs("6 4"));
    r.frame.reg(4) = address32(&r.frame.stack[0]);
    EXPECT_EQ(r.read(), address32(&r.frame.stack[0]));
}

TEST(GetnumApi, ByteHalvesOfARegister) {
    Reader r(ApiStreamWriter().nibs("6 b 8 6 b c"));
    r.frame.reg(0) = 0x12345678;
    EXPECT_EQ(r.read(), 0x78u);
    EXPECT_EQ(r.read(), 0x56u);
}

// The frame word by word: the saved registers, then the stack words.
std::vector<std::uint32_t> words(const Frame& f) {
    std::vector<std::uint32_t> w(sizeof f / sizeof(std::uint32_t));
    std::memcpy(w.data(), &f, sizeof f);
    return w;
}

// Each write changes its own place and nothing else, and reads back
// through its index; a write to the zero register changes nothing.
TEST(RegisterOperands, WritesReachTheirPlaceAndNothingElse) {
    const struct {
        std::uint32_t index;
        std::uint32_t value;
        int reg;              // the register it changes, or -1
        int stack;            // the stack word it changes, or -1
        std::uint32_t after;  // that place afterwards
        std::uint32_t reads;  // what the index reads afterwards
    } cases[] = {
        {0x7ffffffc, 0x1ff, 0, -1, 0x1111ff11, 0xff},  // AH
        {0x7ffffff9, 0xab, 1, -1, 0x222222ab, 0xab},   // CL
        {0x7ffffff4, 99, -1, -1, 0, 0},                // the zero register: dropped
        {10, 0xdead, -1, 2, 0xdead, 0xdead},           // stack word 2
        {7, 5, 7, -1, 5, 5},                           // EDI
    };
    for (const auto& c : cases) {
        Frame f;
        set_registers(f);
        ApiStream api{};
        api.regs = &f.regs;
        api.stack_words = f.stack_address();
        Frame expected = f;
        if (c.reg >= 0) expected.reg(c.reg) = c.after;
        if (c.stack >= 0) expected.stack[c.stack] = c.after;
        t01::write_reg32(api, c.index, c.value);
        EXPECT_EQ(words(f), words(expected)) << std::hex << c.index;
        EXPECT_EQ(t01::read_reg32(api, c.index), c.reads) << std::hex << c.index;
    }
}

struct FatalCase {
    const char* nibbles;
    const char* message;
};

TEST(GetnumApi, FatalOperands) {
    const FatalCase cases[] = {
        {"6 b 0", "getnum_api: internal error: 6...\ni=2147483632"},
        {"6 b 3", "getnum_api: internal error: 6...\ni=2147483635"},
        {"6 c 4 0", "getnum_api: internal error: 6...\ni=64"},
        {"6 c 3 5", "getreg32idx: internal error\n"},
        {"6 b 5", "read_reg32: internal error\n"},
        {"6 b 7", "read_reg32: internal error\n"},
        {"6 d e 8 4 1 1", "getnum_api: internal error: 6x...\n"},  // block form 4
        {"6 6 0", "read_reg32: internal error\n"},  // EAX = 0x80000000 as an index
    };
    for (const FatalCase& c : cases) {
        Reader r(ApiStreamWriter().nibs(c.nibbles));
        r.frame.reg(0) = 0x80000000u;
        Outcome o = capture([&] { r.read(); });
        EXPECT_EQ(o.status, 1) << c.nibbles;
        EXPECT_EQ(o.out, c.message) << c.nibbles;
    }
}

TEST(RegisterOperands, WritesWithoutAPlaceAreFatal) {
    for (std::uint32_t index : {0x7ffffff0u, 0x7ffffff3u, 0x7ffffff5u, 0x7ffffff7u, 0x80000000u, 0xffffffffu}) {
        Frame f;
        ApiStream api{};
        api.regs = &f.regs;
        api.stack_words = f.stack_address();
        Outcome o = capture([&] { t01::write_reg32(api, index, 1); });
        EXPECT_EQ(o.status, 1) << index;
        EXPECT_EQ(o.out, "write_reg32: internal error\n") << index;
    }
}

TEST(RegisterOperands, StackWordsThatWrapTheAddressSpaceAreRefused) {
    Frame f;
    ApiStream api{};
    api.regs = &f.regs;
    api.stack_words = f.stack_address();
    // 8 + k with 4k = 2^32 - 4 would be the word just below the return word.
    Outcome o = capture([&] { t01::write_reg32(api, 8 + 0x3fffffff, 1); });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "write_reg32: internal error\n");
    EXPECT_EQ(f.reg(0), 0u);
}

// A counted inline block of three bytes: 6 d e 8 (introducer), 0 (counted
// here), the default element kind (bytes), 3.
TEST(ValueBlocks, CountedInlineBytes) {
    ApiStreamWriter w;
    w.nibs("6 d e 8 0 3").raw({0x41, 0x42, 0x43}).nibs("9 e");
    Reader r(w);
    EXPECT_EQ(r.read(), 3u);
    EXPECT_EQ(r.read(), 0x41u);
    EXPECT_EQ(r.read(), 0x42u);
    EXPECT_EQ(r.read(), 0x43u);
    EXPECT_EQ(r.api.elem_mode, 0);
    EXPECT_EQ(r.read(), 30u);  // the nibbles behind the block
    EXPECT_EQ(t01::nibble_stream_end(r.api.stream), r.at(7));
}

TEST(ValueBlocks, CountZeroLeavesTheStreamAsItWas) {
    Reader r(ApiStreamWriter().nibs("6 d e 8 0 0 9 e"));
    EXPECT_EQ(r.read(), 0u);
    EXPECT_EQ(r.api.elem_mode, 0);
    EXPECT_EQ(r.read(), 30u);
}

// Words are taken at the first aligned address at or behind the stream
// end; the nibbles before it stay held and are read after the block.
TEST(ValueBlocks, AlignedWordsAndTheNibblesBeforeThem) {
    ApiStreamWriter w;
    w.nibs("5 6 d e 8 0 5 4 1 3 2 0 1");  // bytes 0..6: 56 de 80 54 13 20 1?
    std::vector<std::uint8_t> bytes = w.done(32);
    alignas(16) std::uint8_t buf[48] = {};
    std::copy(bytes.begin(), bytes.end(), buf);
    const std::uint32_t word = 0xcafef00d;
    std::memcpy(buf + 8, &word, 4);
    buf[12] = 0x40;  // after the block: nibble 4

    Frame f;
    ApiStream api{};
    t01::api_stream_start(api, buf);
    api.regs = &f.regs;
    api.stack_words = f.stack_address();
    EXPECT_EQ(getnum_api(api, 0), 5u);
    EXPECT_EQ(getnum_api(api, 0), 1u);  // count
    EXPECT_EQ(getnum_api(api, 0), word);
    EXPECT_EQ(getnum_api(api, 0), 3u);  // held from byte 4
    EXPECT_EQ(getnum_api(api, 0), 2u);  // byte 5
    EXPECT_EQ(getnum_api(api, 0), 0u);
    EXPECT_EQ(getnum_api(api, 0), 1u);  // byte 6, high nibble
}

TEST(ValueBlocks, SixteenBitWordsElsewhereCounted) {
    alignas(4) std::uint16_t words[8] = {0x1234, 0xfffe, 0x0007};  // room for the read-ahead
    ApiStreamWriter w;
    // form 2 (counted elsewhere), kind 5 2 (16-bit), count 3, address 4 ...
    w.nibs("6 d e 8 2 5 2 3 4 7 4").form(address32(words), 8).nibs("9 e");
    Reader r(w);
    EXPECT_EQ(r.read(), 3u);
    EXPECT_EQ(r.read(), 0x1234u);
    EXPECT_EQ(r.read(), 0xfffeu);  // raw values are never register operands
    EXPECT_EQ(r.read(), 7u);
    EXPECT_EQ(r.read(), 30u);  // back in the call's own stream
}

TEST(ValueBlocks, TerminatedBytesElsewhereEndWithMinusTwo) {
    const char text[16] = "hey";
    ApiStreamWriter w;
    // form 3, bytes by default, terminator 0 by default, pointer in ESI.
    w.nibs("6 d e 8 3 8 6 9 e");
    Reader r(w);
    r.frame.reg(6) = address32(text);
    EXPECT_EQ(r.read(t01::read_list), 0xfffffffeu);
    EXPECT_EQ(r.read(t01::read_list), std::uint32_t{'h'});
    EXPECT_EQ(r.read(t01::read_list), std::uint32_t{'e'});
    EXPECT_EQ(r.read(t01::read_list), std::uint32_t{'y'});
    EXPECT_EQ(r.read(t01::read_list), 0xfffffffeu);
    EXPECT_EQ(r.read(), 30u);
}

TEST(ValueBlocks, TerminatorIsSkippedByOrdinaryReads) {
    const std::uint8_t values[16] = {9, 0, 4};
    ApiStreamWriter w;
    w.nibs("6 d e 8 3 8 6 9 e");
    Reader r(w);
    r.frame.reg(6) = address32(values);
    EXPECT_EQ(r.read(), 0xfffffffeu);
    EXPECT_EQ(r.read(), 9u);
    EXPECT_EQ(r.read(), 30u);  // the 0 ended the block; the read went on
}

TEST(ValueBlocks, NestingIsRefused) {
    Reader r(ApiStreamWriter().nibs("6 d e 8 0 5 0 9 0 6 d e 8 0 0"));
    EXPECT_EQ(r.read(), 16u);  // a block of 16 numbers; the next opens another
    Outcome o = capture([&] { r.read(); });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "getnum_api: value blocks do not nest\n");
}

// A terminated block compares with its terminator from the moment its form
// is read, while that is still the call's count of reads: a header number
// equal to it would end the block inside its header, before the block has
// a stream to go back to.
TEST(ValueBlocks, AnEndInsideTheHeaderIsRefused) {
    const std::uint32_t count_at_header = t01::no_block_count - 2;  // behind 488 and the form
    for (const char* before : {"1 5", "1 5 0", "3 5 0 0 4"}) {  // the kind, the terminator, the pointer
        Reader r(ApiStreamWriter().nibs("6 d e 8").nibs(before).num(count_at_header));
        Outcome o = capture([&] { r.read(); });
        EXPECT_EQ(o.status, 1) << before;
        EXPECT_EQ(o.out, "getnum_api: value block ends inside its header\n") << before;
    }
}

TEST(ValueBlocks, ElementKindAboveFourIsFatalWhenAValueIsTaken) {
    Reader r(ApiStreamWriter().nibs("6 d e 8 0 5 5 2"));
    EXPECT_EQ(r.read(), 2u);
    Outcome o = capture([&] { r.read(); });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "getnum_api: error\n");
}

// While a block from elsewhere is open the call's own stream end is where
// that stream stood, not somewhere in the other memory.
TEST(ValueBlocks, StreamEndWhileABlockElsewhereIsOpen) {
    const std::uint8_t values[16] = {1, 2, 3, 0};
    Reader r(ApiStreamWriter().nibs("6 d e 8 3 8 6"));
    r.frame.reg(6) = address32(values);
    r.read();
    r.read();
    EXPECT_EQ(t01::api_stream_end(r.api), r.at(4));
}

TEST(CharMode, PackedEighthCharacter) {
    ApiStreamWriter w;
    for (std::uint32_t v : {0xe1u, 0x62u, 0x63u, 0x64u, 0x65u, 0x66u, 0xe9u, 0x6au}) w.num(v);
    Reader r(w);
    t01::char_mode_on();
    std::string got;
    for (int i = 0; i < 9; ++i) got += static_cast<char>(r.read());
    t01::char_mode_off();
    EXPECT_EQ(got, "abcdefiAj");
}

TEST(CharMode, PackedZerosAreDroppedAndDigitsMapped) {
    ApiStreamWriter w;
    for (std::uint32_t v : {0x41u, 0x42u, 0x43u, 0x44u, 0x45u, 0x46u, 0x47u, 0x48u, 16u, 25u, 26u, 31u, 65u})
        w.num(v);
    Reader r(w);
    t01::char_mode_on();
    std::string got;
    for (int i = 0; i < 13; ++i) got += static_cast<char>(r.read());
    t01::char_mode_off();
    EXPECT_EQ(got, "ABCDEFGH09AFA");
}

TEST(PrefixRules, MatchAndPutBack) {
    // The pointer rule makes the next operand a register unless 4 is in front.
    Reader r(ApiStreamWriter().nibs("0 4 9 e"));
    r.frame.reg(0) = 77;
    t01::pointer_operand_rule(r.api);
    EXPECT_EQ(r.read(), 77u);
    t01::pointer_operand_rule(r.api);
    EXPECT_EQ(r.read(), 30u);
    // The default-nibble rule supplies its nibble unless 5 is in front.
    Reader d(ApiStreamWriter().nibs("5 3"));
    t01::default_nibble_rule(d.api, 5);
    EXPECT_EQ(d.read(), 3u);
    t01::default_nibble_rule(d.api, 4);
    EXPECT_EQ(d.read(), 4u);
}

}  // namespace
