// cmdlin_expr: the value of a number argument, an expression over 32-bit
// signed integers.
//
//   expr    = or
//   or      = xor { "|" xor }          (each level left-associative)
//   xor     = and { "^" and }
//   and     = shift { "&" shift }
//   shift   = sum { ("<<" | ">>") sum }
//   sum     = product { ("+" | "-") product }
//   product = unary { ("*" | "/" | "%") unary }
//   unary   = ("+" | "-" | "~") unary | "(" expr ")" | number
//   number  = digits as strtol reads them with base 0, then optionally
//             "k" or "K" (<< 10), then "M" (<< 20), then "G" (<< 30)
//
// Spaces are skipped before every token. Arithmetic wraps at 32 bits, "/"
// and "%" truncate toward zero, ">>" is arithmetic and shift counts are
// taken modulo 32. The value 0x80000001 means invalid: a missing operand
// or ")", a right operand of 0 for "/", "%", "<<" or ">>", and any step
// whose result is that value end the evaluation with it. Text behind the
// expression is ignored.
//
// The quotient 0x80000000 / -1 does not fit; it wraps to 0x80000000 like
// the other operations (and the remainder is 0), where the processor's
// division would trap. Brackets and signs nest at most `max_depth` deep:
// the text comes from the command line and the evaluator runs on the
// application's stack.
#include <climits>
#include <cstdlib>

#include "runtime/services/cmdline.h"

namespace t01 {

namespace {

constexpr int max_depth = 64;
constexpr std::int32_t invalid = cmdlin_invalid;

struct ExprReader {
    const char* next;  // the first character not yet read
    int depth;         // brackets and signs open around the reader
};

void skip_blanks(ExprReader& in) {
    while (*in.next == ' ') ++in.next;
}

inline std::int32_t wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }
inline std::uint32_t bits(std::int32_t v) { return static_cast<std::uint32_t>(v); }

std::int32_t parse_or(ExprReader& in);

std::int32_t parse_number(ExprReader& in) {
    char* end = nullptr;
    long parsed = std::strtol(in.next, &end, 0);
    if (parsed > INT32_MAX) parsed = INT32_MAX;  // (long is 32 bits here; kept for clarity)
    in.next = end;
    std::uint32_t value = static_cast<std::uint32_t>(parsed);
    if (*in.next == 'k' || *in.next == 'K') value <<= 10, ++in.next;
    if (*in.next == 'M') value <<= 20, ++in.next;
    if (*in.next == 'G') value <<= 30, ++in.next;
    return wrap(value);
}

std::int32_t parse_unary(ExprReader& in) {
    skip_blanks(in);
    const char first = *in.next;
    if (first >= '0' && first <= '9') return parse_number(in);
    if (first != '+' && first != '-' && first != '~' && first != '(') return invalid;
    if (++in.depth > max_depth) return invalid;
    ++in.next;
    std::int32_t value;
    if (first == '(') {
        value = parse_or(in);
        if (value != invalid) {
            skip_blanks(in);
            if (*in.next == ')') ++in.next;
            else value = invalid;
        }
    } else {
        value = parse_unary(in);
        if (value != invalid) {
            if (first == '-') value = wrap(0u - bits(value));
            if (first == '~') value = wrap(~bits(value));
        }
    }
    --in.depth;
    return value;
}

enum class Op { none, mul, div, mod, add, sub, shl, shr, band, bxor, bor };

// The operator of `level` at the reader's position (after blanks), not
// consumed; Op::none when there is none of that level.
Op peek_op(ExprReader& in, int level, int& length) {
    skip_blanks(in);
    const char first = in.next[0];
    const char second = first != '\0' ? in.next[1] : '\0';
    length = 1;
    switch (level) {
        case 0:
            if (first == '*') return Op::mul;
            if (first == '/') return Op::div;
            if (first == '%') return Op::mod;
            break;
        case 1:
            if (first == '+') return Op::add;
            if (first == '-') return Op::sub;
            break;
        case 2:
            length = 2;
            if (first == '<' && second == '<') return Op::shl;
            if (first == '>' && second == '>') return Op::shr;
            break;
        case 3:
            if (first == '&') return Op::band;
            break;
        case 4:
            if (first == '^') return Op::bxor;
            break;
        case 5:
            if (first == '|') return Op::bor;
            break;
    }
    return Op::none;
}

std::int32_t apply(Op op, std::int32_t lhs, std::int32_t rhs) {
    switch (op) {
        case Op::mul: return wrap(bits(lhs) * bits(rhs));
        case Op::div:
            if (rhs == 0) return invalid;
            if (lhs == INT32_MIN && rhs == -1) return INT32_MIN;
            return lhs / rhs;
        case Op::mod:
            if (rhs == 0) return invalid;
            if (rhs == -1) return 0;
            return lhs % rhs;
        case Op::add: return wrap(bits(lhs) + bits(rhs));
        case Op::sub: return wrap(bits(lhs) - bits(rhs));
        case Op::shl: return rhs == 0 ? invalid : wrap(bits(lhs) << (bits(rhs) & 31));
        case Op::shr: return rhs == 0 ? invalid : lhs >> (bits(rhs) & 31);
        case Op::band: return lhs & rhs;
        case Op::bxor: return lhs ^ rhs;
        case Op::bor: return lhs | rhs;
        case Op::none: break;
    }
    return invalid;
}

// One precedence level: 0 the tightest (* / %), 5 the loosest (|).
std::int32_t parse_level(ExprReader& in, int level) {
    std::int32_t value = level == 0 ? parse_unary(in) : parse_level(in, level - 1);
    while (value != invalid) {
        int length;
        Op op = peek_op(in, level, length);
        if (op == Op::none) break;
        in.next += length;
        std::int32_t rhs = level == 0 ? parse_unary(in) : parse_level(in, level - 1);
        if (rhs == invalid) return invalid;
        value = apply(op, value, rhs);
    }
    return value;
}

std::int32_t parse_or(ExprReader& in) { return parse_level(in, 5); }

}  // namespace

std::int32_t cmdlin_expr(const char* text) {
    ExprReader in{text, 0};
    return parse_or(in);
}

}  // namespace t01
