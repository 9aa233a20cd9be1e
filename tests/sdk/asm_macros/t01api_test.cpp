// The application macro file: what its streams hold, byte for byte where the
// nibbles are documented, and that the nibble reader reads them back as the
// values they were written for. The streams are assembled by the build
// (api_streams.s) and linked into this program.
#include "format/nibble_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "format/nibble_writer.h"
#include "tests/support/process.h"

namespace {

struct stream_case {
    const char* name;
    const std::uint8_t* begin;
    const std::uint8_t* end;
    std::uint32_t value;
    std::uint32_t how;
};
static_assert(sizeof(stream_case) == 20, "records as api_streams.s writes them");

enum how_read : std::uint32_t { read_plain = 0, read_api = 1, read_unscaled = 2, read_bytes = 3 };

// A whole-call macro's bytes and the same call written by hand behind them.
struct pair_case {
    const char* name;
    const std::uint8_t* macro;
    const std::uint8_t* by_hand;
    const std::uint8_t* end;
};
static_assert(sizeof(pair_case) == 16, "records as api_streams.s writes them");

}  // namespace

extern "C" const stream_case t01cases_begin[];
extern "C" const stream_case t01cases_end[];
extern "C" const pair_case t01pairs_begin[];
extern "C" const pair_case t01pairs_end[];
extern "C" const pair_case t01tables_begin[];
extern "C" const pair_case t01tables_end[];
extern "C" const std::uint8_t t01calls_exit0[], t01calls_exit42[], t01calls_print[],
    t01calls_print_legacy[], t01calls_print_at[], t01calls_end[];

namespace {

std::vector<std::uint8_t> from_nibbles(const std::string& nibbles) {
    std::vector<std::uint8_t> out;
    std::istringstream in(nibbles);
    std::string digit;
    bool high = true;
    while (in >> digit) {
        auto n = static_cast<std::uint8_t>(std::stoul(digit, nullptr, 16));
        if (high) out.push_back(static_cast<std::uint8_t>(n << 4));
        else out.back() |= n;
        high = !high;
    }
    return out;
}

std::vector<std::uint8_t> bytes_of(const stream_case& c) { return {c.begin, c.end}; }

const stream_case* find_case(const std::string& name) {
    for (const stream_case* c = t01cases_begin; c != t01cases_end; ++c)
        if (name == c->name) return c;
    return nullptr;
}

// An ordinary or unscaled API read of one number, as the API reader takes
// it: the marker on, and the short scaled forms of an ordinary read.
std::uint32_t api_read(t01::NibbleStream& s, bool scaled) {
    std::int32_t len = t01::getlen(s);
    std::uint32_t v = t01::getnum_stream(s, true);
    if (scaled) {
        if (len == 2 && v >= 60 && v <= 63) v = 64u << (v - 60);
        else if (len == 3 && v >= 496 && v <= 511) v = 1024u << (v - 496);
        else if (len == 4 && v >= 4032 && v <= 4037) v = 0x4000000u << (v - 4032);
    }
    return v;
}

TEST(T01Api, EveryNumberReadsBackAsItsValueAndEndsTheStream) {
    int checked = 0;
    for (const stream_case* c = t01cases_begin; c != t01cases_end; ++c) {
        if (c->how == read_bytes) continue;
        t01::NibbleStream s;
        t01::nibble_start(s, c->begin);
        std::uint32_t v = c->how == read_plain ? t01::getnum_stream(s, false)
                                               : api_read(s, c->how == read_api);
        EXPECT_EQ(v, c->value) << c->name;
        EXPECT_EQ(t01::nibble_stream_end(s), c->end) << c->name;
        ++checked;
    }
    EXPECT_GT(checked, 2000);
}

// The macros and the packer's encoder are written apart; for plain numbers
// they must choose the same shortest forms.
TEST(T01Api, PlainNumbersMatchThePackersEncoder) {
    int compared = 0;
    for (const stream_case* c = t01cases_begin; c != t01cases_end; ++c) {
        if (c->how != read_plain || std::string(c->name) != "sweep") continue;
        t01::NibbleWriter w;
        t01::put_number(w, c->value);
        EXPECT_EQ(bytes_of(*c), w.bytes) << c->value;
        ++compared;
    }
    EXPECT_GT(compared, 600);
}

TEST(T01Api, StreamsHoldTheirDocumentedNibbles) {
    const std::map<std::string, std::string> expected = {
        // The number format's worked examples.
        {"pnum 5", "5"},
        {"pnum 0x1c", "9 c"},
        {"pnum 0x1e8", "d e 8"},
        {"plain 4 0x123", "e 1 2 3"},
        {"pnum 0x123", "d 2 3"},  // the shortest form of the same value
        {"pnum 0x1234", "f 1 2 3 4"},
        {"bytes 2 0x1234", "7 2 1 2 3 4"},
        {"le16 0x1234", "7 b c 3 4 1 2"},
        {"le32 0x12345678", "7 b d 7 8 5 6 3 4 1 2"},
        {"shift 3 5", "7 b 8 3 5"},
        {"ones 4 1", "7 b 9 4 1"},
        {"minus1", "7 0"},
        {"counted 3 0xabc", "7 b a 3 a b c"},
        {"escapes 2 bytes 2 0x1234", "7 7 7 2 1 2 3 4"},
        {"escape plain 8 0xffffff", "7 f e f f f f f f"},
        {"plain 8 0xffffff", "f e f f f f f f"},
        // Shortest forms around the marker, the escape and scaling.
        {"pnum 6", "6"},
        {"pnum 7", "8 7"},
        {"num 6", "8 6"},
        {"unum 6", "8 6"},
        {"num 4 avoid 4", "8 4"},
        {"num 64", "b c"},
        {"unum 60", "b c"},
        {"num 60", "c 3 c"},
        {"num 8192", "d f 3"},
        {"num 0x80000000", "e f c 5"},
        {"num 496", "e 1 f 0"},
        {"num 4032", "f 0 f c 0"},
        {"pnum 0xffffffff", "7 0"},
        {"num -2", "7 4 f f f f f f f e"},
        // Register operands.
        {"reg eax", "6 0"},
        {"reg %esp", "6 4"},
        {"reg esi", "6 8 6"},
        {"reg edi", "6 8 7"},
        {"reg zero", "6 b 4"},
        {"reg al", "6 b 8"},
        {"reg ah", "6 b c"},
        {"reg bh", "6 b f"},
        {"stack 0", "6 8 8"},
        {"stack 1", "6 8 9"},
        {"stack 40", "6 c 3 0"},
        {"stack 55", "6 c 3 f"},
        {"dest ecx", "1"},
        {"dest_stack 40", "c 3 0"},
        {"dest_stack 100", "c 6 c"},
        {"resreg edi", "8 7"},
        {"marker reg ebp", "6 6 5"},
        // Operand prefixes.
        {"ptr esi", "8 6"},
        {"ptr esp", "8 4"},
        {"ptr ebp", "8 5"},
        {"ptr eax", "0"},
        {"ptr_reg esi", "4 6 8 6"},
        {"ptr_num 0x1000", "4 d f 2"},
        {"given 1", "5 1"},
        // Value blocks and calls.
        {"text at esi, legacy", "5 3 8 6"},
        {"text at esi", "5 4 0 3 5 1 5 0 8 6"},
        {"three bytes here, legacy", "6 d e 8 0 3 6 1 6 2 6 3"},
        {"three bytes here", "6 d e 8 0 5 1 3 6 1 6 2 6 3"},
        {"terminated bytes elsewhere", "6 d e 8 3 5 1 5 a e 3"},
        {"counted words elsewhere", "6 d e 8 2 5 4 c 4 6 4 d f 3"},
        {"legacy count avoids 5", "6 d e 8 0 8 5"},
        // The half byte in front of raw bytes takes the nibble written
        // after them.
        {"raw after a half byte", "5 6 d e 8 0 2 3 a a b b d 2 3"},
        {"raw at the end after a half byte", "5 6 d e 8 0 2 0 a a b b"},
        {"run of two", "3 4 3 a a 3"},
        {"exit stub parameters", "4 0"},
        {"extension service 13, time into eax", "7 b 9 9 6 3 8 d 0 0"},
        {"num 0x40000", "d f 8"},  // scaled: 1024 << 8
        {"num 0x300000", "7 b 8 9 3 6"},  // 6 << 19: inner numbers read 6 as 6
    };
    for (const auto& [name, nibbles] : expected) {
        const stream_case* c = find_case(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(bytes_of(*c), from_nibbles(nibbles)) << name;
    }
}

// The reader holds the low nibble of the byte in front of raw bytes while it
// takes them, and reads it first afterwards.
TEST(T01Api, RawBytesAfterAHalfByteReadBackInOrder) {
    const stream_case* c = find_case("raw after a half byte");
    ASSERT_NE(c, nullptr);
    t01::NibbleStream s;
    t01::nibble_start(s, c->begin);
    EXPECT_EQ(t01::getnum_stream(s, true), 5u);
    EXPECT_EQ(t01::getnum_stream(s, true), 0xffffffffu);  // the introducer's marker
    EXPECT_EQ(t01::getnum_stream(s, false), 488u);
    EXPECT_EQ(t01::getnum_stream(s, true), 0u);  // counted here
    t01::nibble_unget(s, 1);                      // the default element kind
    EXPECT_EQ(t01::getnum_stream(s, true), 1u);
    EXPECT_EQ(t01::getnum_stream(s, true), 2u);  // the count
    // Raw bytes: every whole byte held is given back, the odd nibble stays.
    s.next_byte -= s.held / 2;
    s.held %= 2;
    s.write_pos = (s.read_pos + s.held) % 16;
    EXPECT_EQ(s.next_byte[0], 0xaa);
    EXPECT_EQ(s.next_byte[1], 0xbb);
    s.next_byte += 2;
    EXPECT_EQ(t01::getnum_stream(s, true), 3u);
    EXPECT_EQ(t01::getnum_stream(s, true), 0x123u);
}

TEST(T01Api, AddressesAreARelocatedLongOnAWholeByte) {
    const stream_case* even = find_case("addr even");
    ASSERT_NE(even, nullptr);
    std::uint32_t target = even->value;  // the linker's address of the label
    auto with_word = [&](std::vector<std::uint8_t> head) {
        for (int i = 0; i < 4; ++i) head.push_back(static_cast<std::uint8_t>(target >> (8 * i)));
        return head;
    };
    EXPECT_EQ(bytes_of(*even), with_word({0x77, 0xbd}));
    EXPECT_EQ(bytes_of(*find_case("addr odd")), with_word({0x17, 0xbd}));
    EXPECT_EQ(bytes_of(*find_case("addr after raw half byte")), with_word({0x17, 0xcc, 0xbd}));

    t01::NibbleStream s;
    const stream_case* odd = find_case("addr odd");
    t01::nibble_start(s, odd->begin);
    EXPECT_EQ(t01::getnum_stream(s, true), 1u);
    EXPECT_EQ(t01::getnum_stream(s, true), target);
    EXPECT_EQ(t01::nibble_stream_end(s), odd->end);
}

TEST(T01Api, WholeCallsAreTheCallAndTheirStream) {
    auto span = [](const std::uint8_t* a, const std::uint8_t* b) {
        return std::vector<std::uint8_t>(a, b);
    };
    auto call = [](std::vector<std::uint8_t> stream) {
        stream.insert(stream.begin(), {0xFF, 0x16});
        return stream;
    };
    auto text = [](const std::string& head, const char* s) {
        auto b = from_nibbles(head);
        b.insert(b.end(), s, s + std::strlen(s) + 1);
        return b;
    };
    EXPECT_EQ(span(t01calls_exit0, t01calls_exit42), call(from_nibbles("4 0")));
    EXPECT_EQ(span(t01calls_exit42, t01calls_print), call(from_nibbles("4 3 a a")));
    EXPECT_EQ(span(t01calls_print, t01calls_print_legacy),
              call(text("5 4 0 1 5 1 5 0", "hi, you\n")));
    EXPECT_EQ(span(t01calls_print_legacy, t01calls_print_at), call(text("5 1", "hi")));
    EXPECT_EQ(span(t01calls_print_at, t01calls_end), call(from_nibbles("5 3 8 6")));
}

// Every whole-call macro writes the call that the reference describes.
TEST(T01Api, WholeCallMacrosWriteTheStreamsWrittenByHand) {
    int compared = 0;
    for (const pair_case* c = t01pairs_begin; c != t01pairs_end; ++c) {
        std::vector<std::uint8_t> macro(c->macro, c->by_hand), by_hand(c->by_hand, c->end);
        EXPECT_EQ(macro, by_hand) << c->name;
        EXPECT_GT(by_hand.size(), 2u) << c->name;
        ++compared;
    }
    EXPECT_GE(compared, 50);
}

// The option table's call takes its stream from EDI: movl $stream, %edi;
// call *(%esi); xorl %edi, %edi.
TEST(T01Api, OptionTablesAreStreamsAtEdi) {
    int compared = 0;
    for (const pair_case* c = t01tables_begin; c != t01tables_end; ++c) {
        std::vector<std::uint8_t> code(c->macro, c->macro + 9);
        std::uint32_t address;
        std::memcpy(&address, c->macro + 1, 4);
        EXPECT_EQ(code, (std::vector<std::uint8_t>{0xBF, code[1], code[2], code[3], code[4], 0xFF, 0x16, 0x31, 0xFF}))
            << c->name;
        const auto* stream = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(address));
        ASSERT_LT(stream, c->by_hand) << c->name;
        EXPECT_EQ(std::vector<std::uint8_t>(stream, c->by_hand), std::vector<std::uint8_t>(c->by_hand, c->end))
            << c->name;
        ++compared;
    }
    EXPECT_EQ(compared, 3);
}

// Two of them nibble by nibble: the open mode as the stream carries it
// (write, 3, shifted left by three), and the colours.
TEST(T01Api, WholeCallsHoldTheirDocumentedNibbles) {
    const std::map<std::string, std::string> expected = {
        {"fopen write", "7 b 9 9 6 3 3 9 8 c 3 f 3 0"},
        {"color", "7 b 9 9 6 3 8 c 2 8 7 8 9 0"},
    };
    for (const auto& [name, nibbles] : expected) {
        const pair_case* c = t01pairs_begin;
        while (c != t01pairs_end && name != c->name) ++c;
        ASSERT_NE(c, t01pairs_end) << name;
        std::vector<std::uint8_t> call = from_nibbles(nibbles);
        call.insert(call.begin(), {0xFF, 0x16});
        EXPECT_EQ(std::vector<std::uint8_t>(c->macro, c->by_hand), call) << name;
    }
}

// The reference's examples assemble, each on its own, with the labels they
// name defined.
TEST(T01Api, TheReferencesExamplesAssemble) {
    std::istringstream doc(t01test::read_file(T01_DOCS_DIR "/api-reference.md"));
    std::vector<std::string> examples;
    std::string line, block;
    bool inside = false;
    while (std::getline(doc, line)) {
        if (!inside && line == "```asm") {
            inside = true;
            block.clear();
        } else if (inside && line == "```") {
            inside = false;
            examples.push_back(block);
        } else if (inside) {
            block += line + "\n";
        }
    }
    EXPECT_GE(examples.size(), 15u);
    t01test::scratch_dir dir;
    for (const std::string& example : examples) {
        std::string src = dir.file("example.s");
        t01test::write_file(src, ".include \"t01api.inc\"\n.text\n" + example +
                                     ".data\nmessage: .asciz \"m\"\nname: .asciz \"n\"\n"
                                     "packed: .space 64\nbuffer: .space 4096\n");
        auto r = t01test::run_process({T01_AS, "--32", "-I", T01_SDK_DIR, "-o", dir.file("example.o"), src});
        EXPECT_EQ(r.exit_code, 0) << example << r.err;
    }
}

// Mistakes in a source stop the assembler with our message.
TEST(T01Api, MistakesAreAssemblyErrors) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"t01_stream\nt01_num -1\nt01_end\n", "reads as the register marker"},
        {"t01_stream\nt01_num 0xffffffff\nt01_end\n", "reads as the register marker"},
        {"t01_stream\nt01_reg foo\nt01_end\n", "no such register"},
        {"t01_stream\nt01_resreg al\nt01_end\n", "eax..edi only"},
        {"t01_stream\nt01_stack 45\nt01_end\n", "stack words 0..55"},
        {"t01_stream\nt01_stack 56\nt01_end\n", "stack words 0..55"},
        {"t01_stream\nt01_dest_stack 45\nt01_end\n", "no such stack word"},
        {"t01_stream\nt01_form_plain 2, 64\nt01_end\n", "too large for a 2-nibble form"},
        {"t01_stream\nt01_form_plain 9, 1\nt01_end\n", "no plain form of that length"},
        {"t01_stream\nt01_form_bytes 1, 256\nt01_end\n", "too large for that many bytes"},
        {"t01_stream\nt01_form_counted 17, 1\nt01_end\n", "1 to 16 nibbles"},
        {"t01_stream\nt01_escapes 1\nt01_form_plain 4, 1\nt01_end\n", "changes its meaning"},
        {"t01_stream\nt01_block 4, 1, 0\nt01_end\n", "block form is 0..3"},
        {"t01_num 1\n", "nibble outside a stream"},
        {"t01_end\n", "t01_end without a stream"},
        {"t01_stream\nt01_stream\n", "still open"},
        // Whole calls.
        {"t01_option_in\n", "outside t01_options"},
        {"t01_options\nt01_option_break\n", "follows an option entry"},
        {"t01_options\nt01_options\n", "inside a table"},
        {"t01_options_end\n", "without t01_options"},
        {"t01_options\n.rept 65\nt01_option_in\n.endr\n", "at most 64 entries"},
        {"t01_options\nt01_option abcdefghijklmnopqrstuvwxyz123456, switch\n", "1 to 31 bytes"},
        {"t01_options\nt01_option x, text, \"0123456789012345678901234567890123456789012345678901234567890123\"\n",
         "at most 63 bytes"},
        {"t01_arg_text 4, ebp, 10, k=ebx\n", "takes given="},
        {"t01_arg_number 61, eax\n", "no value query"},
        {"t01_sleep_ms eax\n", "takes a constant"},
        {"t01_sleep_ms 2097152\n", "0 to 2097151"},
        {"t01_malloc 16, al\n", "eax..edi only"},
    };
    t01test::scratch_dir dir;
    for (const auto& c : cases) {
        std::string src = dir.file("bad.s");
        t01test::write_file(src, std::string(".include \"t01api.inc\"\n.data\n") + c.source);
        auto r = t01test::run_process(
            {T01_AS, "--32", "-I", T01_SDK_DIR, "-o", dir.file("bad.o"), src});
        EXPECT_NE(r.exit_code, 0) << c.source;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.source << r.err;
    }
}

}  // namespace
