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

#include "services/cmdline.h"

namespace t01 {

namespace {

constexpr int max_depth = 64;
constexpr std::int32_t invalid = cmdlin_invalid;

struct ExprReader {
    const char* p;
    int depth;
};

void skip_blanks(ExprReader& r) {
    while (*r.p == ' ') ++r.p;
}

inline std::int32_t wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }
inline std::uint32_t bits(std::int32_t v) { return static_cast<std::uint32_t>(v); }

std::int32_t parse_or(ExprReader& r);

std::int32_t parse_number(ExprReader& r) {
    char* end = nullptr;
    long v = std::strtol(r.p, &end, 0);
    if (v > INT32_MAX) v = INT32_MAX;  // (long is 32 bits here; kept for clarity)
    r.p = end;
    std::uint32_t x = static_cast<std::uint32_t>(v);
    if (*r.p == 'k' || *r.p == 'K') x <<= 10, ++r.p;
    if (*r.p == 'M') x <<= 20, ++r.p;
    if (*r.p == 'G') x <<= 30, ++r.p;
    return wrap(x);
}

std::int32_t parse_unary(ExprReader& r) {
    skip_blanks(r);
    const char c = *r.p;
    if (c >= '0' && c <= '9') return parse_number(r);
    if (c != '+' && c != '-' && c != '~' && c != '(') return invalid;
    if (++r.depth > max_depth) return invalid;
    ++r.p;
    std::int32_t v;
    if (c == '(') {
        v = parse_or(r);
        if (v != invalid) {
            skip_blanks(r);
            if (*r.p == ')') ++r.p;
            else v = invalid;
        }
    } else {
        v = parse_unary(r);
        if (v != invalid) {
            if (c == '-') v = wrap(0u - bits(v));
            if (c == '~') v = wrap(~bits(v));
        }
    }
    --r.depth;
    return v;
}

enum class Op { none, mul, div, mod, add, sub, shl, shr, band, bxor, bor };

// The operator of `level` at the reader's position (after blanks), not
// consumed; Op::none when there is none of that level.
Op peek_op(ExprReader& r, int level, int& length) {
    skip_blanks(r);
    const char a = r.p[0];
    const char b = a != '\0' ? r.p[1] : '\0';
    length = 1;
    switch (level) {
        case 0:
            if (a == '*') return Op::mul;
            if (a == '/') return Op::div;
            if (a == '%') return Op::mod;
            break;
        case 1:
            if (a == '+') return Op::add;
            if (a == '-') return Op::sub;
            break;
        case 2:
            length = 2;
            if (a == '<' && b == '<') return Op::shl;
            if (a == '>' && b == '>') return Op::shr;
            break;
        case 3:
            if (a == '&') return Op::band;
            break;
        case 4:
            if (a == '^') return Op::bxor;
            break;
        case 5:
            if (a == '|') return Op::bor;
            break;
    }
    return Op::none;
}

std::int32_t apply(Op op, std::int32_t a, std::int32_t b) {
    switch (op) {
        case Op::mul: return wrap(bits(a) * bits(b));
        case Op::div:
            if (b == 0) return invalid;
            if (a == INT32_MIN && b == -1) return INT32_MIN;
            return a / b;
        case Op::mod:
            if (b == 0) return invalid;
            if (b == -1) return 0;
            return a % b;
        case Op::add: return wrap(bits(a) + bits(b));
        case Op::sub: return wrap(bits(a) - bits(b));
        case Op::shl: return b == 0 ? invalid : wrap(bits(a) << (bits(b) & 31));
        case Op::shr: return b == 0 ? invalid : a >> (bits(b) & 31);
        case Op::band: return a & b;
        case Op::bxor: return a ^ b;
        case Op::bor: return a | b;
        case Op::none: break;
    }
    return invalid;
}

// One precedence level: 0 the tightest (* / %), 5 the loosest (|).
std::int32_t parse_level(ExprReader& r, int level) {
    std::int32_t v = level == 0 ? parse_unary(r) : parse_level(r, level - 1);
    while (v != invalid) {
        int length;
        Op op = peek_op(r, level, length);
        if (op == Op::none) break;
        r.p += length;
        std::int32_t rhs = level == 0 ? parse_unary(r) : parse_level(r, level - 1);
        if (rhs == invalid) return invalid;
        v = apply(op, v, rhs);
    }
    return v;
}

std::int32_t parse_or(ExprReader& r) { return parse_level(r, 5); }

}  // namespace

std::int32_t cmdlin_expr(const char* text) {
    ExprReader r{text, 0};
    return parse_or(r);
}

}  // namespace t01
