// The nibble stream reader: number forms, the marker, the ring rule, unget,
// the stream end, the skip rule and the bulk take of bytes.
#include "format/nibble_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/exit_trap.h"

namespace {

using t01::NibbleStream;

// Bytes from nibbles written in stream order as hex digits ("d e 8"); an odd
// count leaves the last low nibble 0. `pad` bytes follow for the read-ahead.
std::vector<std::uint8_t> pack(const std::string& nibbles, std::size_t pad = 16,
                               std::uint8_t pad_byte = 0) {
    std::vector<std::uint8_t> out;
    std::istringstream in(nibbles);
    std::string digit;
    bool high = true;
    while (in >> digit) {
        std::uint8_t n = static_cast<std::uint8_t>(std::stoul(digit, nullptr, 16));
        if (high) out.push_back(static_cast<std::uint8_t>(n << 4));
        else out.back() |= n;
        high = !high;
    }
    out.insert(out.end(), pad, pad_byte);
    return out;
}

std::size_t count_nibbles(const std::string& nibbles) {
    std::istringstream in(nibbles);
    std::string digit;
    std::size_t n = 0;
    while (in >> digit) ++n;
    return n;
}

// Nibbles consumed since the stream started at `base`.
std::int64_t consumed(const NibbleStream& s, const std::uint8_t* base) {
    return 2 * (s.next_byte - base) - s.held;
}

NibbleStream started(const std::vector<std::uint8_t>& bytes) {
    NibbleStream s;
    t01::nibble_start(s, bytes.data());
    return s;
}

struct number_case {
    const char* nibbles;
    std::uint32_t value;
};

// Every form is followed by nothing in particular: the case also checks that
// the reader stops exactly behind the number.
const number_case worked_examples[] = {
    {"5", 5},
    {"9 c", 0x1C},
    {"d e 8", 0x1E8},
    {"e 1 2 3", 0x123},
    {"f 1 2 3 4", 0x1234},
    {"7 2 1 2 3 4", 0x1234},
    {"7 b c 3 4 1 2", 0x1234},
    {"7 b d 7 8 5 6 3 4 1 2", 0x12345678},
    {"7 b 8 3 5", 40},
    {"7 b 9 4 1", 31},
    {"7 0", 0xffffffff},
    {"7 b a 3 a b c", 0xABC},
    {"7 7 7 2 1 2 3 4", 0x1234},
    {"7 f e f f f f f f", 0xffffff},
    {"f e f f f f f f", 0xffffff},
    // The widths of the other forms.
    {"0", 0},
    {"8 0", 0},
    {"b f", 0x3f},
    {"d f f", 0x1ff},
    {"e f f f", 0xfff},
    {"f 7 f f f", 0x7fff},
    {"f b f f f f", 0x3ffff},
    {"f d f f f f f", 0x1fffff},
    // 16 nibbles at the very start: all held, so exact (last eight).
    {"f f 0 0 0 0 0 0 1 2 3 4 5 6 7 8", 0x12345678},
    // Behind the escape, n bytes of value without prefix bits.
    {"7 1 f f", 0xff},
    {"7 3 1 2 3 4 5 6", 0x123456},
    {"7 4 8 9 a b c d e f", 0x89abcdef},
    {"7 6 1 1 2 2 3 3 4 4 5 5 6 6", 0x33445566},
    {"7 b e 7 8 5 6 3 4 1 2 f f f f f f f f", 0x12345678},
    {"7 b 8 1 f 0 0 0 1", 2},  // inner numbers of any form
    {"7 b 8 a 1 1", 1u << 1},  // a shift of 33 is taken mod 32
    {"7 b 9 0 5", 5},
    {"7 b a 8 8 1 2 3 4 5 6 7 8", 0x12345678},
    {"7 b a e 0 0 8 1 2 3 4 5 6 7 8", 0x12345678},  // count in four nibbles
    {"7 b a 0", 0},    // a count of 0 takes nothing
    {"7 b a 7 0", 0},  // nor does one that reads as negative
};

TEST(NibbleNumbers, WorkedExamplesReadTheirValueAndStopBehindIt) {
    for (const auto& c : worked_examples) {
        auto bytes = pack(c.nibbles);
        NibbleStream s = started(bytes);
        EXPECT_EQ(t01::getnum_stream(s, false), c.value) << c.nibbles;
        EXPECT_EQ(consumed(s, bytes.data()), static_cast<std::int64_t>(count_nibbles(c.nibbles)))
            << c.nibbles;
    }
}

TEST(NibbleNumbers, FormsAreExactAfterAnyStartOffset) {
    // The same number read behind 0..15 nibbles of lead-in (ones), so it
    // meets the ring at every fill state.
    const number_case cases[] = {
        {"f d f f f f f", 0x1fffff},
        {"7 4 8 9 a b c d e f", 0x89abcdef},
        {"7 6 1 1 2 2 3 3 4 4 5 5 6 6", 0x33445566},
        {"7 b d 7 8 5 6 3 4 1 2", 0x12345678},
        {"7 b e 7 8 5 6 3 4 1 2 0 0 0 0 0 0 0 0", 0x12345678},
        {"7 b a 8 8 1 2 3 4 5 6 7 8", 0x12345678},
    };
    for (const auto& c : cases) {
        for (int lead = 0; lead < 16; ++lead) {
            std::string text;
            for (int i = 0; i < lead; ++i) text += "1 ";
            text += c.nibbles;
            text += " 3";
            auto bytes = pack(text);
            NibbleStream s = started(bytes);
            for (int i = 0; i < lead; ++i) ASSERT_EQ(t01::getnum_stream(s, false), 1u);
            EXPECT_EQ(t01::getnum_stream(s, false), c.value) << c.nibbles << " lead " << lead;
            EXPECT_EQ(t01::getnum_stream(s, false), 3u) << c.nibbles << " lead " << lead;
        }
    }
}

TEST(NibbleNumbers, MarkerIsALoneSixOnlyWhenAsked) {
    struct marker_case {
        const char* nibbles;
        bool marker;
        std::uint32_t value;
        int used;
    } cases[] = {
        {"6", true, 0xffffffff, 1},
        {"6", false, 6, 1},
        {"8 6", true, 6, 2},
        {"8 6", false, 6, 2},
        {"7 0", true, 0xffffffff, 2},
        {"7 6 0 0 0 0 0 0 0 0 0 0 1 2", true, 0x12, 14},  // 7 6: six bytes follow
    };
    for (const auto& c : cases) {
        auto bytes = pack(c.nibbles);
        NibbleStream s = started(bytes);
        EXPECT_EQ(t01::getnum_stream(s, c.marker), c.value) << c.nibbles << " marker " << c.marker;
        EXPECT_EQ(consumed(s, bytes.data()), c.used) << c.nibbles;
    }
}

TEST(NibbleNumbers, InnerNumbersIgnoreTheMarker) {
    // 7 b 8 6 2: shift 6 (not the marker), value 2.
    auto bytes = pack("7 b 8 6 2");
    NibbleStream s = started(bytes);
    EXPECT_EQ(t01::getnum_stream(s, true), 2u << 6);
}

TEST(NibbleNumbers, LengthClasses) {
    const struct {
        const char* nibbles;
        std::int32_t length;
    } cases[] = {
        {"0", 1},    {"7", 1},    {"8", 2},    {"b", 2},    {"c", 3},    {"d", 3},
        {"e", 4},    {"f 0", 5},  {"f 7", 5},  {"f 8", 6},  {"f b", 6},  {"f c", 7},
        {"f d", 7},  {"f e", 8},  {"f f 0", 16}, {"f f 7", 16}, {"f f 8", 20},
        {"f f b", 20}, {"f f c", 24}, {"f f d", 24}, {"f f e", 32},
    };
    for (const auto& c : cases) {
        auto bytes = pack(c.nibbles);
        NibbleStream s = started(bytes);
        EXPECT_EQ(t01::getlen(s), c.length) << c.nibbles;
        EXPECT_EQ(consumed(s, bytes.data()), 0) << c.nibbles;
    }
}

std::string repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// 64 nested shift forms still read; the 65th level is refused (a stream of
// shift forms nested a million deep would otherwise run the stack out).
TEST(NibbleNumbers, ShiftFormsNestSixtyFourDeep) {
    auto bytes = pack(repeat("7 b 8 0 ", 63) + "7 b 8 1 5 3");
    NibbleStream s = started(bytes);
    EXPECT_EQ(t01::getnum_stream(s, false), 10u);
    EXPECT_EQ(t01::getnum_stream(s, false), 3u);  // and it stops behind the number
}

TEST(NibbleNumbers, FaultsPrintTheirMessageAndEndWithStatusOne) {
    const std::string deep_in_value = repeat("7 b 8 0 ", 65) + "5";
    const std::string deep_in_shift = repeat("7 b 9 ", 65) + "0 0";
    const struct {
        const char* nibbles;
        const char* message;
    } cases[] = {
        {"f f f", "getlen: too long.\n"},
        {"7 c 0 0", "error-4\n"},
        {"7 f 0 0 0 0", "error-4\n"},
        {"7 e 0 0 0", "error-4\n"},
        {"7 b b", "error-5\n"},
        {"7 b 7", "error-6\n"},
        {"7 8 0", "error-6\n"},
        {"7 b f", "error-6\n"},
        {"7 b a 9 1", "getnum_stream: count too long.\n"},  // 17 nibbles
        {"7 b a 7 4 0 0 0 8 0 0 0 0", "getnum_stream: count too long.\n"},
        // Shift forms nested 65 deep, in the value and in the shift.
        {deep_in_value.c_str(), "getnum_stream: nested too deep.\n"},
        {deep_in_shift.c_str(), "getnum_stream: nested too deep.\n"},
    };
    for (const auto& c : cases) {
        auto bytes = pack(c.nibbles);
        NibbleStream s = started(bytes);
        testing::internal::CaptureStdout();
        int status = t01test::exit_status_of([&] { t01::getnum_stream(s, false); });
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.nibbles;
        EXPECT_EQ(status, 1) << c.nibbles;
    }
}

// The ring rule: reads take their nibbles without filling, so forms longer
// than what is held take the surplus from slots of sixteen positions earlier;
// the position behind them stays exact.
TEST(NibbleRing, LongFormsTakeStaleSlotsButKeepThePosition) {
    // One nibble consumed first: the fill leaves 15 held, so the 16-nibble
    // form's last nibble is the slot of position 0 (the 9), not its own 5.
    auto bytes = pack("9 f f 0 0 0 0 0 0 1 2 3 4 5 6 7 5 3");
    NibbleStream s = started(bytes);
    nibble_consume(s);
    EXPECT_EQ(t01::getnum_stream(s, false), 0x12345679u);
    EXPECT_EQ(consumed(s, bytes.data()), 17);
    EXPECT_EQ(s.held, -1);  // the end lies one byte behind `next_byte`
    EXPECT_EQ(t01::nibble_stream_end(s), bytes.data() + 9);
    EXPECT_EQ(t01::getnum_stream(s, false), 3u);

    // The 20-nibble form never reads its own last eight nibbles.
    const char* twenty = "f f 8 0 0 0 0 0 0 0 0 0 1 2 3 4 5 6 7 8";
    bytes = pack(std::string(twenty) + " 3");
    s = started(bytes);
    EXPECT_NE(t01::getnum_stream(s, false), 0x12345678u);
    EXPECT_EQ(consumed(s, bytes.data()), 20);
    EXPECT_EQ(t01::nibble_stream_end(s), bytes.data() + 10);
    EXPECT_EQ(t01::getnum_stream(s, false), 3u);

    // Nor does the 32-nibble form; after it 17 nibbles are owed to the ring.
    std::string thirty_two = "f f e";
    for (int i = 0; i < 21; ++i) thirty_two += " 0";
    thirty_two += " 1 2 3 4 5 6 7 8 3";
    bytes = pack(thirty_two);
    s = started(bytes);
    EXPECT_NE(t01::getnum_stream(s, false), 0x12345678u);
    EXPECT_EQ(s.held, -16);
    EXPECT_EQ(t01::nibble_stream_end(s), bytes.data() + 16);
    EXPECT_EQ(t01::getnum_stream(s, false), 3u);
}

TEST(NibbleRing, CountedRunOfSixteenWithFifteenHeld) {
    // The count in four nibbles leaves 11 held: 16 nibbles take 5 stale
    // slots, but the number behind is read from the right place.
    std::string text = "7 b a e 0 1 0";
    for (int i = 0; i < 16; ++i) text += " 1";
    auto bytes = pack(text + " 2");
    NibbleStream s = started(bytes);
    t01::getnum_stream(s, false);
    EXPECT_EQ(consumed(s, bytes.data()), 23);
    EXPECT_EQ(t01::getnum_stream(s, false), 2u);
}

TEST(NibbleRing, UngetOnFullRingGivesBackOneByte) {
    auto bytes = pack("0 1 2 3 4 5 6 7 8 9 a b c d e f 1 2 3 4");
    NibbleStream s = started(bytes);
    ASSERT_EQ(s.held, 16);
    t01::nibble_unget(s, 0xa);
    EXPECT_EQ(s.held, 15);
    EXPECT_EQ(s.next_byte, bytes.data() + 7);
    EXPECT_EQ(s.write_pos, (s.read_pos + s.held) % 16);
    // The inserted nibble comes first, then the stream as written: the given
    // back byte is fetched again.
    std::string seen;
    for (int i = 0; i < 21; ++i) {
        t01::nibble_fill(s);
        seen += "0123456789abcdef"[t01::nibble_consume(s)];
    }
    EXPECT_EQ(seen, "a0123456789abcdef1234");
}

TEST(NibbleRing, UngetWithRoomKeepsTheFetchedBytes) {
    auto bytes = pack("1 2 3 4");
    NibbleStream s = started(bytes);
    t01::nibble_consume(s);
    t01::nibble_consume(s);
    t01::nibble_unget(s, 9);
    t01::nibble_unget(s, 8);
    EXPECT_EQ(s.held, 16);
    EXPECT_EQ(s.next_byte, bytes.data() + 8);
    // 8 then 9 then 3: a two-nibble number 0x89 and the 3 behind it.
    EXPECT_EQ(t01::getnum_stream(s, false), 0x09u);
    EXPECT_EQ(t01::getnum_stream(s, false), 3u);
}

TEST(NibbleStreamEnd, IsStartPlusHalfTheConsumedNibblesRoundedUp) {
    std::vector<std::uint8_t> bytes(64, 0x11);
    NibbleStream s = started(bytes);
    for (int c = 0; c <= 40; ++c) {
        EXPECT_EQ(t01::nibble_stream_end(s), bytes.data() + (c + 1) / 2) << c;
        t01::nibble_fill(s);
        t01::nibble_consume(s);
    }
}

TEST(NibbleStreamEnd, CountsUngetNibblesAsNotConsumed) {
    std::vector<std::uint8_t> bytes(32, 0x11);
    NibbleStream s = started(bytes);
    for (int i = 0; i < 6; ++i) t01::nibble_consume(s);
    EXPECT_EQ(t01::nibble_stream_end(s), bytes.data() + 3);
    t01::nibble_unget(s, 5);
    EXPECT_EQ(t01::nibble_stream_end(s), bytes.data() + 3);
    t01::nibble_consume(s);
    t01::nibble_consume(s);
    EXPECT_EQ(t01::nibble_stream_end(s), bytes.data() + 4);
}

TEST(NibbleSkip, SkipsEachClassAndNestedValues) {
    const struct {
        const char* value;  // one structured value
    } cases[] = {
        {"0"},
        {"5 e 1 2 3"},                  // 1..11: one number
        {"8 b 7 0"},                    // 11 with an escaped number
        {"8 c 0"},                      // 12 with no items
        {"8 c 7 0"},                    // a count reading as negative: nothing
        {"9 0 3 a b c"},                // 16..23: three single nibbles
        {"9 7 2 f 7"},                  // 23: nibbles are not numbers
        {"9 8 2 e 1 2 3 7 b c 3 4 1 2"},  // 24..31: numbers
        {"a 0"},                        // 32 and above: nothing
        {"7 4 f f f f f f f f"},        // a tag reading as -1 is above 31
        // 12 holding a 13 (holding a 1 and a 16) and a 24.
        {"8 c 2 8 d 2 1 3 9 0 2 f f 9 8 1 d e 8"},
        // Three levels of 14.
        {"8 e 1 8 e 1 8 e 2 3 5 4 0"},
    };
    for (const auto& c : cases) {
        // A marker number behind the value shows where the skip stopped.
        std::string text = std::string(c.value) + " e 5 a 5";
        auto bytes = pack(text);
        NibbleStream s = started(bytes);
        t01::skip_value(s);
        EXPECT_EQ(t01::getnum_stream(s, false), 0x5a5u) << c.value;
    }
}

TEST(NibbleSkip, DeepNestingUsesNoStack) {
    std::string text;
    const int depth = 200000;
    text.reserve(depth * 6 + 16);
    for (int i = 0; i < depth; ++i) text += "8 c 1 ";
    text += "0 e 5 a 5";
    auto bytes = pack(text);
    NibbleStream s = started(bytes);
    t01::skip_value(s);
    EXPECT_EQ(t01::getnum_stream(s, false), 0x5a5u);
}

TEST(NibbleLimit, BytesAtTheLimitReadAsZeroWithoutTouchingMemory) {
    // The buffer holds exactly the bytes; the read-ahead would run over it.
    std::vector<std::uint8_t> exact = {0x9c, 0xe1, 0x23};
    NibbleStream s;
    t01::nibble_start(s, exact.data(), exact.data() + exact.size());
    EXPECT_EQ(t01::getnum_stream(s, false), 0x1Cu);
    EXPECT_EQ(t01::getnum_stream(s, false), 0x123u);
    EXPECT_EQ(t01::getnum_stream(s, false), 0u);
    EXPECT_EQ(t01::nibble_stream_end(s), exact.data() + 4);
}

// Numbers cut by the limit, which the zeros behind it would make malformed
// (the same nibbles followed by real zeros are faults, above): each reads
// as 0 and leaves the overrun to the caller.
TEST(NibbleLimit, ANumberCutByTheLimitReadsAsZero) {
    for (const char* text : {"7 b", "7 8", "7 7 7 f", "7 b a d", "7 7 b 8 7 b"}) {
        auto bytes = pack(text, 0);
        NibbleStream s;
        t01::nibble_start(s, bytes.data(), bytes.data() + bytes.size());
        std::uint32_t v = 1;
        EXPECT_EQ(t01test::exit_status_of([&] { v = t01::getnum_stream(s, false); }), -1) << text;
        EXPECT_EQ(v, 0u) << text;
        EXPECT_LT(t01::nibbles_before_limit(s), 0) << text;
    }
}

// Two numbers end at the limit and a fill fetches the ring full of the
// zeros behind it: a skip from there takes a nibble, so that the position
// shows the value ran over the limit, and a directive's huge count of
// skipped values ends at the limit instead of spinning through 2^31 skips
// that take nothing.
TEST(NibbleLimit, ASkipAtTheLimitOfAnExhaustedStreamRunsOverIt) {
    auto bytes = pack("e 1 2 3 e 4 5 6", 0);
    NibbleStream s;
    t01::nibble_start(s, bytes.data(), bytes.data() + bytes.size());
    t01::getnum_stream(s, false);
    t01::getnum_stream(s, false);
    t01::nibble_fill(s);
    ASSERT_EQ(t01::nibbles_before_limit(s), 0);
    t01::skip_value(s);
    EXPECT_LT(t01::nibbles_before_limit(s), 0);
}

TEST(NibbleLimit, HugeCountsInSkipStopAtTheLimit) {
    // 24 with a count of 0x7fffffff numbers, and 12 with as many values.
    for (const char* text : {"9 8 7 4 7 f f f f f f f", "8 c 7 4 7 f f f f f f f",
                             "9 0 7 4 7 f f f f f f f"}) {
        auto bytes = pack(text, 0);
        NibbleStream s;
        t01::nibble_start(s, bytes.data(), bytes.data() + bytes.size());
        t01::skip_value(s);
        EXPECT_GE(s.next_byte, bytes.data() + bytes.size()) << text;
        EXPECT_LT(t01::nibbles_before_limit(s), 0) << text;  // the caller sees the overrun
    }
}

// nibble_take_bytes against the take it replaces, a fill and two consumes
// per byte: over random bytes with a limit inside them (the buffer's bytes
// behind it are 0xEE, which must never show), from either nibble of a
// byte, after long forms that leave the ring owed nibbles, and through the
// limit. Both streams must give the same bytes, stand at the same place
// and read the same numbers afterwards.
std::uint8_t take_byte_by_nibbles(NibbleStream& s) {
    t01::nibble_fill(s);
    const std::uint8_t hi = t01::nibble_consume(s);
    return static_cast<std::uint8_t>(hi << 4 | t01::nibble_consume(s));
}

TEST(NibbleTakeBytes, TakesWhatTheNibbleAtATimeTakeTakes) {
    std::mt19937 rng(99);
    // The 32-nibble form, after which 16 nibbles are owed to the ring.
    std::string owed = "f f e";
    for (int i = 0; i < 21; ++i) owed += " 0";
    owed += " 1 2 3 4 5 6 7 8";
    const std::vector<std::uint8_t> long_form = pack(owed, 0);
    for (int round = 0; round < 2000; ++round) {
        const std::size_t size = 20 + rng() % 300;
        std::vector<std::uint8_t> bytes(size + 64, 0xEE);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(rng());
        if (round % 4 == 1) std::copy(long_form.begin(), long_form.end(), bytes.begin());
        const std::uint8_t* const limit = bytes.data() + size;
        NibbleStream a, b;
        t01::nibble_start(a, bytes.data(), limit);
        t01::nibble_start(b, bytes.data(), limit);
        if (round % 4 == 1) {
            t01::getnum_stream(a, false);
            t01::getnum_stream(b, false);
        }
        for (int step = 0; step < 12 && t01::nibbles_before_limit(a) > -64; ++step) {
            if (rng() % 3 == 0) {
                // One nibble, to change sides within a byte.
                t01::nibble_fill(a);
                t01::nibble_fill(b);
                ASSERT_EQ(t01::nibble_consume(a), t01::nibble_consume(b)) << "round " << round;
                continue;
            }
            const std::size_t count = rng() % 40;
            std::vector<std::uint8_t> want(count), got(count);
            for (auto& x : want) x = take_byte_by_nibbles(a);
            t01::nibble_take_bytes(b, got.data(), count);
            ASSERT_EQ(got, want) << "round " << round << " step " << step;
            ASSERT_EQ(t01::nibbles_before_limit(b), t01::nibbles_before_limit(a)) << "round " << round;
            ASSERT_EQ(t01::nibble_stream_end(b), t01::nibble_stream_end(a)) << "round " << round;
        }
        for (int i = 0; i < 4; ++i) {
            t01::nibble_fill(a);
            t01::nibble_fill(b);
            if (t01::nibble_peek(a) >= 7) break;  // escapes and longer forms may fault on random nibbles
            ASSERT_EQ(t01::getnum_stream(b, false), t01::getnum_stream(a, false)) << "round " << round;
        }
    }
}

}  // namespace
