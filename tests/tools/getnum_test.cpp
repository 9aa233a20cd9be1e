// The number reader, the scanners and the output cursor, in-process:
// getnum's failures end through the exit trap.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/capture.h"
#include "tests/support/exit_trap.h"
#include "tools/common/getnum.h"
#include "tools/common/out_cursor.h"
#include "tools/common/scan.h"

namespace {

struct value_case {
    const char* text;
    std::int32_t value;
    std::size_t stop;  // where the cursor ends, from the text's start
};

class getnum_values : public testing::TestWithParam<value_case> {};

TEST_P(getnum_values, reads_value_and_stops_on_terminator) {
    const value_case& c = GetParam();
    const char* cursor = c.text;
    EXPECT_EQ(tools::getnum(cursor), c.value);
    EXPECT_EQ(static_cast<std::size_t>(cursor - c.text), c.stop);
}

INSTANTIATE_TEST_SUITE_P(
    table, getnum_values,
    testing::Values(
        value_case{"12", 12, 2},
        value_case{"  12 \t", 12, 6},
        value_case{"1+2+3", 6, 5},
        value_case{"1 + 2", 3, 5},
        value_case{"", 0, 0},
        value_case{"+5", 5, 2},
        value_case{"5+", 5, 2},
        value_case{"0xIH", 16, 4},
        value_case{"0xW", 15, 3},
        value_case{"0xGIH", -16, 5},
        value_case{"0x", 0, 2},
        value_case{"0xG", 0, 3},
        value_case{"0xWWWWWWWW", -1, 10},
        value_case{"0xIHHHHHHHH", 0, 11},       // 16^8 wraps to 0
        value_case{"4294967297", 1, 10},        // 2^32 + 1 wraps
        value_case{"2147483648", INT32_MIN, 10},
        value_case{"0xGI+1", 0, 6},
        value_case{"((5!=0)&1)", 1, 10},
        value_case{"((0!=0)&1)", 0, 10},
        value_case{"(( 5 !=0)&1)", 1, 12},
        value_case{"((((3!=0)&1)!=0)&1)", 1, 19},
        value_case{"((0x!=0)&1)", 0, 11},
        value_case{"((5!=0)&1)+((0!=0)&1)+7", 8, 23},
        value_case{"3,4", 3, 1},
        value_case{"3)", 3, 1},
        value_case{" 7 ) rest", 7, 3}));

struct failing_case {
    const char* text;
    char named;
};

class getnum_failures : public testing::TestWithParam<failing_case> {};

TEST_P(getnum_failures, names_the_character_and_exits_2) {
    const failing_case& c = GetParam();
    t01test::stream_capture err(stderr);
    int status = t01test::exit_status_of([&] {
        const char* cursor = c.text;
        tools::getnum(cursor);
    });
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err.take(), std::string("getnum: error: '") + c.named + "'\n");
}

INSTANTIATE_TEST_SUITE_P(
    table, getnum_failures,
    testing::Values(
        failing_case{"0x1F", '1'},
        failing_case{"0xA", 'A'},     // A-F are no digits of the letter form
        failing_case{"0xh", 'h'},     // nor are lower-case letters
        failing_case{"-5", '-'},
        failing_case{"12abc", 'a'},
        failing_case{"((1+2!=0)&1)", '('},
        failing_case{"((7)", '('},
        failing_case{"5 6", '6'},
        failing_case{"5\n", '\n'},    // a line end is no blank
        failing_case{"1+2;", ';'}));

// getterm never fails; a broken truth form reads as 0 on its "((".
TEST(getterm, broken_truth_form_reads_zero_at_its_opening) {
    const char* text = "  ((1+2!=0)&1)";
    const char* cursor = text;
    EXPECT_EQ(tools::getterm(cursor), 0);
    EXPECT_EQ(cursor, text + 2);
}

// A directive argument of a megabyte of "((" must neither overflow the
// stack nor lose the value.
TEST(getterm, deep_truth_forms_read_without_recursion) {
    const std::size_t depth = 400000;
    std::string closed;
    for (std::size_t i = 0; i < depth; ++i) closed += "((";
    std::string open_only = closed + "1";
    closed += "9";
    for (std::size_t i = 0; i < depth; ++i) closed += "!=0)&1)";
    closed += ",";

    const char* cursor = closed.c_str();
    EXPECT_EQ(tools::getnum(cursor), 1);
    EXPECT_EQ(*cursor, ',');

    cursor = open_only.c_str();
    EXPECT_EQ(tools::getterm(cursor), 0);
    EXPECT_EQ(cursor, open_only.c_str());
}

struct scan_case {
    const char* name;
    const char* (*scan)(const char*);
    const char* text;
    std::size_t result;  // position answered, from the text's start
};

class scanners : public testing::TestWithParam<scan_case> {};

TEST_P(scanners, answer_position) {
    const scan_case& c = GetParam();
    EXPECT_EQ(static_cast<std::size_t>(c.scan(c.text) - c.text), c.result) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    table, scanners,
    testing::Values(
        scan_case{"blanks: space and tab only", tools::skip_blanks, " \t \nx", 3},
        scan_case{"blanks: none", tools::skip_blanks, "x ", 0},
        scan_case{"blanks: to the end", tools::skip_blanks, "  ", 2},
        scan_case{"paren: behind the first", tools::skip_paren, "a)b)", 2},
        scan_case{"paren: none", tools::skip_paren, "abc", 3},
        scan_case{"stmt: paren then semicolon", tools::skip_stmt, "a;b)c;d", 6},
        scan_case{"stmt: semicolon right behind", tools::skip_stmt, ");\n", 2},
        scan_case{"stmt: no paren", tools::skip_stmt, "a;b", 3},
        scan_case{"stmt: paren, no semicolon", tools::skip_stmt, "a)b", 3}));

// The cursor copies short pieces in words of fixed size: each length is
// written whole, after what came before, and nothing is read or written
// outside the piece (its source is an allocation of exactly its size).
TEST(OutCursor, WritesEveryLengthExactly) {
    std::string expected;
    std::vector<char> buffer(41 * 40 / 2 + 1, '#');
    tools::OutCursor out = tools::make_out_cursor({buffer.data(), buffer.size() - 1});
    for (std::size_t n = 0; n <= 40; ++n) {
        std::vector<char> piece(n);
        for (std::size_t i = 0; i < n; ++i) piece[i] = static_cast<char>('a' + (n + i) % 26);
        tools::put(out, piece.data(), n);
        expected.append(piece.begin(), piece.end());
    }
    EXPECT_EQ(std::string(buffer.data(), expected.size()), expected);
    EXPECT_EQ(static_cast<std::size_t>(out.pos - buffer.data()), expected.size());
    EXPECT_EQ(buffer.back(), '#');
}

}  // namespace
