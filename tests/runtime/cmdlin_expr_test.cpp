// Number arguments as expressions, and the wait that junk_sleep computes.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "runtime/services/cmdline.h"
#include "runtime/services/services.h"

namespace {

constexpr std::int32_t invalid = t01::cmdlin_invalid;

struct ExprCase {
    std::string text;
    std::int32_t value;
};

TEST(CmdlinExpr, Values) {
    const ExprCase cases[] = {
        // The documented examples.
        {"2k", 2048},
        {"1 + 2 * 3", 7},
        {"(1+2)*3", 9},
        {"0x10 >> 2", 4},
        {"-3 % 2", -1},
        {"8 << 0", invalid},
        {"12abc", 12},
        // Numbers as strtol reads them with base 0, cut at 0x7fffffff.
        {"0X1f", 31},
        {"010", 8},
        {"08", 0},
        {"99999999999", INT32_MAX},
        {"0x80000001", INT32_MAX},
        // Suffixes, in the order k/K, M, G.
        {"1K", 1024},
        {"1kM", 1 << 30},
        {"1Mk", 1 << 20},
        {"3G", static_cast<std::int32_t>(0xc0000000u)},
        // Precedence and associativity.
        {"1 | 2 ^ 3 & 6", 1},
        {"1 + 2 << 3", 24},
        {"2 * (3 + 4) - 5", 9},
        {"1 - 2 - 3", -4},
        {"64 / 4 / 2", 8},
        {"2 << 1 << 1", 8},
        {"1 << 31 >> 31", -1},
        {"1 << 32", 1},  // counts modulo 32; only a count of 0 is refused
        // Signs, wrapping, truncation.
        {"  7  ", 7},
        {"+5", 5},
        {"- - 5", 5},
        {"~0", -1},
        {"-7 / 2", -3},
        {"-7 % 2", -1},
        {"-8 >> 1", -4},
        {"0x7fffffff + 1", INT32_MIN},
        {"(1 << 31) / -1", INT32_MIN},  // would trap in the processor
        {"(1 << 31) % -1", 0},
        // Invalid texts and operands.
        {"", invalid},
        {"abc", invalid},
        {"(1 + 2", invalid},
        {"1 +", invalid},
        {"1 + x", invalid},
        {"7 / 0", invalid},
        {"7 % 0", invalid},
        {"1 >> 0", invalid},
        {"-0x80000000", invalid},        // -(0x7fffffff) is the invalid value itself
        {"0 - 2147483647 + 5", invalid},  // evaluation stops when it is reached
        {"1 2", 1},
    };
    for (const ExprCase& c : cases) EXPECT_EQ(t01::cmdlin_expr(c.text.c_str()), c.value) << '"' << c.text << '"';
}

TEST(CmdlinExpr, NestingIsBounded) {
    auto nested = [](int depth, char open) {
        return std::string(static_cast<std::size_t>(depth), open) + "1" +
               (open == '(' ? std::string(static_cast<std::size_t>(depth), ')') : "");
    };
    EXPECT_EQ(t01::cmdlin_expr(nested(64, '(').c_str()), 1);
    EXPECT_EQ(t01::cmdlin_expr(nested(65, '(').c_str()), invalid);
    EXPECT_EQ(t01::cmdlin_expr(nested(64, '-').c_str()), 1);
    EXPECT_EQ(t01::cmdlin_expr(nested(100000, '(').c_str()), invalid);
    EXPECT_EQ(t01::cmdlin_expr(nested(100000, '~').c_str()), invalid);
}

struct SleepCase {
    std::int32_t exponent;
    std::int32_t amount;
    std::int32_t ms;
};

TEST(JunkSleep, Milliseconds) {
    const SleepCase cases[] = {
        {32, 2, 2000},
        {22, 1, 1},  // 1000 / 1024, taken upwards
        {22, 1024, 1000},
        {34, 1, 4000},
        {32, 0, 0},
        {40, 1, 256000},
        {1, 1, 1},
        {1, 0x7fffffff / 1000, 1},  // rounding up near the top of 32 bits
        {33, 2147483, -1296},       // the product wraps; a negative wait is none
        {20, -1, 0},
        {32, -1, -1000},
        // Exponents beyond 1..63.
        {0, 5, 1},
        {-5, 5, 1},
        {INT32_MIN, 5, 1},
        {0, -5, 0},
        {64, 1, 0},
        {INT32_MAX, 7, 0},
    };
    for (const SleepCase& c : cases)
        EXPECT_EQ(t01::sleep_milliseconds(c.exponent, c.amount), c.ms) << c.exponent << ", " << c.amount;
}

}  // namespace
