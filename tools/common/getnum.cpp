// The truth form nests ("((" "((" 3 "!=0)&1)" "!=0)&1)"), and a text of a
// megabyte of "((" would nest half a million deep, so getterm reads it with
// a counter instead of recursion. That is exact because of how a failed
// truth form unwinds: a level whose "!=0)&1)" is missing puts the cursor
// back on its own "((", so every level around it finds "(" instead of its
// "!=0)&1)" and goes back to its own "((" in turn. One failure anywhere
// therefore leaves the value 0 and the cursor on the outermost "((".
#include "tools/common/getnum.h"

#include <cstdio>
#include <cstring>

#include "tools/common/scan.h"
#include "tools/common/tool_exit.h"

namespace tools {
namespace {

constexpr char truth_open[] = "((";
constexpr char truth_close[] = "!=0)&1)";
constexpr std::size_t truth_open_len = sizeof truth_open - 1;
constexpr std::size_t truth_close_len = sizeof truth_close - 1;

bool starts_with(const char* p, const char* word, std::size_t len) {
    return std::strncmp(p, word, len) == 0;
}

// The hex and decimal forms (or nothing) at `p`; moves `p` behind the digits.
std::uint32_t read_plain(const char*& p) {
    std::uint32_t value = 0;
    if (p[0] == '0' && p[1] == 'x') {
        p += 2;
        bool negative = false;
        if (*p == 'G') {
            negative = true;
            ++p;
        }
        while (*p >= 'H' && *p <= 'W') value = value * 16 + static_cast<std::uint32_t>(*p++ - 'H');
        return negative ? 0u - value : value;
    }
    while (*p >= '0' && *p <= '9') value = value * 10 + static_cast<std::uint32_t>(*p++ - '0');
    return value;
}

}  // namespace

std::int32_t getterm(const char*& cursor) {
    const char* p = skip_blanks(cursor);
    const char* outermost_open = nullptr;
    std::uint32_t depth = 0;
    while (starts_with(p, truth_open, truth_open_len)) {
        if (depth == 0) outermost_open = p;
        ++depth;
        p = skip_blanks(p + truth_open_len);
    }
    std::uint32_t value = read_plain(p);
    p = skip_blanks(p);
    for (; depth > 0; --depth) {
        if (!starts_with(p, truth_close, truth_close_len)) {
            cursor = outermost_open;  // no blanks to skip on a "("
            return 0;
        }
        value = value != 0 ? 1 : 0;
        p = skip_blanks(p + truth_close_len);
    }
    cursor = p;
    return static_cast<std::int32_t>(value);
}

std::int32_t getnum(const char*& cursor) {
    std::uint32_t sum = static_cast<std::uint32_t>(getterm(cursor));
    while (*cursor == '+') {
        ++cursor;
        sum += static_cast<std::uint32_t>(getterm(cursor));
    }
    char c = *cursor;
    if (c != ',' && c != ')' && c != '\0') {
        std::fprintf(stderr, "getnum: error: '%c'\n", c);
        tool_exit(2);
    }
    return static_cast<std::int32_t>(sum);
}

}  // namespace tools
