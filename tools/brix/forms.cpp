#include "tools/brix/forms.h"

#include <array>
#include <cstring>
#include <string_view>

#include "tools/brix/brix_chars.h"

namespace tools {
namespace {

// Where the operands and cells of the translated forms sit in a normalized
// statement: register names and cells are three characters each.
constexpr std::size_t dest = 0;
constexpr std::size_t first_cell = 3;
constexpr std::size_t second = 6;
constexpr std::size_t second_cell = 9;
constexpr std::size_t third = 12;
constexpr std::size_t behind_third = 15;
constexpr std::size_t reg_size = 3;

// No two rows share a cell within a column, so at most one row matches and the order of the rows
// carries no meaning. A new row must keep its cells filled to three characters.
struct Operation {
    std::string_view name;
    char infix[4];     // cell of "Rd = Rs op x"
    char compound[4];  // cell of "Rd op= x"
};

constexpr std::array<Operation, 10> operations{{
    {"OR", "|  ", "|= "},
    {"XOR", "^  ", "^= "},
    {"AND", "&  ", "&= "},
    {"ADD", "+  ", "+= "},
    {"SUB", "-  ", "-= "},
    {"MUL", "*  ", "*= "},
    {"DIV", "/  ", "/= "},
    {"MOD", "%  ", "%= "},
    {"SHL", "<< ", "<<="},
    {"SAR", ">> ", ">>="},
}};

// The filling spaces are compared too, so "+  " does not match "+= ".
bool cell_is(const char* cell, const char* want) { return std::memcmp(cell, want, 3) == 0; }

const Operation* infix_op(const char* cell) {
    for (const Operation& op : operations)
        if (cell_is(cell, op.infix)) return &op;
    return nullptr;
}

const Operation* compound_op(const char* cell) {
    for (const Operation& op : operations)
        if (cell_is(cell, op.compound)) return &op;
    return nullptr;
}

bool is_reg(const char* t, char letter) {
    // The test of the fourth character keeps a longer word such as R01F from passing as R01. The
    // && chain stops at the first mismatch, so a NUL ends the reading.
    return t[0] == letter && is_hexdigit(t[1]) && is_hexdigit(t[2]) && is_opchar(t[3]);
}

bool is_unary_cell(const char* t) {
    // The space behind the sign admits one-character cells only: "-  " counts, "-- " does not.
    return (t[0] == '!' || t[0] == '~' || t[0] == '+' || t[0] == '-') && t[1] == ' ';
}

void put_reg(OutCursor& out, const char* t, std::size_t pos) { put(out, t + pos, reg_size); }

// NAME(Rd,Ra,Rb);
void put_three_regs(OutCursor& out, std::string_view name, const char* t, std::size_t a,
                    std::size_t b) {
    put(out, name);
    put(out, '(');
    put_reg(out, t, dest);
    put(out, ',');
    put_reg(out, t, a);
    put(out, ',');
    put_reg(out, t, b);
    put(out, ");");
}

// NAMEI(Rd,Ra,c); for the constant at t[c]
void put_immediate(OutCursor& out, std::string_view name, const char* t, std::size_t a,
                   std::size_t c) {
    put(out, name);
    put(out, "I(");
    put_reg(out, t, dest);
    put(out, ',');
    put_reg(out, t, a);
    put(out, ',');
    // The constant keeps the spaces of its unary cells: "R00 = R01 + -5;" gives ADDI(R00,R01,-
    // 5);
    copy_const(t, c, out);
    put(out, ");");
}

// A constant at t[pos] that the closing ";" follows directly.
bool is_last_const(const char* t, std::size_t pos) {
    std::size_t n = const_length(t + pos);
    return n != 0 && t[pos + n] == ';';
}

}  // namespace

bool is_rreg(const char* t) { return is_reg(t, 'R'); }
bool is_preg(const char* t) { return is_reg(t, 'P'); }

std::size_t const_length(const char* t) {
    std::size_t n = 0;
    while (is_unary_cell(t + n)) n += 3;
    // Unary cells counted so far are given up when no digit follows: "-  5" has length 4, "-  R01"
    // has length 0.
    if (!is_digit(t[n])) return 0;
    while (!is_opchar(t[n]) && !is_space_or_control(t[n])) ++n;
    return n;
}

std::size_t copy_const(const char* t, std::size_t pos, OutCursor& out) {
    std::size_t n = const_length(t + pos);
    put(out, t + pos, n);
    return pos + n;
}

bool translate_stmt(const char* t, OutCursor& out) {
    if (is_rreg(t)) {
        // Form 1: Rd = ...
        if (cell_is(t + first_cell, "=  ")) {
            if (const_length(t + second) != 0) {
                // A constant as first source must end the statement, so "R00 = 5 + R01;" fits no
                // form.
                if (!is_last_const(t, second)) return false;
                put(out, "LIMM(");
                put_reg(out, t, dest);
                put(out, ',');
                copy_const(t, second, out);
                put(out, ");");
                return true;
            }
            if (is_rreg(t + second)) {
                if (t[second_cell] == ';') {
                    put(out, "CP(");
                    put_reg(out, t, dest);
                    put(out, ',');
                    put_reg(out, t, second);
                    put(out, ");");
                    return true;
                }
                if (const Operation* op = infix_op(t + second_cell)) {
                    if (is_rreg(t + third)) {
                        // A fourth operand, as in "R00 = R01 + R02 + R03;", puts a "+" at offset
                        // 15, and the statement is refused before a byte is written.
                        if (t[behind_third] != ';') return false;
                        put_three_regs(out, op->name, t, second, third);
                        return true;
                    }
                    if (const_length(t + third) != 0) {
                        if (!is_last_const(t, third)) return false;
                        put_immediate(out, op->name, t, second, third);
                        return true;
                    }
                }
            }
            // Nothing more of form 1 applies; the forms below cannot match a
            // statement with "=  " in its first cell, but are tried in turn.
        }
        // Form 2: Rd op= ...
        if (const Operation* op = compound_op(t + first_cell)) {
            if (is_rreg(t + second)) {
                if (t[second_cell] != ';') return false;
                put_three_regs(out, op->name, t, dest, second);
                return true;
            }
            if (const_length(t + second) != 0) {
                if (!is_last_const(t, second)) return false;
                // "R00 <<= 4;" has its cell at 3 and its constant at 6 and gives SHLI(R00,R00,4);
                put_immediate(out, op->name, t, dest, second);
                return true;
            }
        }
        // Forms 3 and 4: Rd++; Rd--;
        if (std::memcmp(t + first_cell, "++ ;", 4) == 0 || std::memcmp(t + first_cell, "-- ;", 4) == 0) {
            // Comparing four bytes stays inside the statement: is_rreg found an operator character
            // at offset 3, and at the least the closing ";  " and its NUL start there.
            put(out, t[first_cell] == '+' ? "ADDI(" : "SUBI(");
            put_reg(out, t, dest);
            put(out, ',');
            put_reg(out, t, dest);
            put(out, ",1);");
            return true;
        }
        // Form 1 statements with an unlisted operator or operand also end here, for example "R00 =
        // R01 + P02;".
        return false;
    }
    // Form 5: Pd = Ps;
    if (is_preg(t) && cell_is(t + first_cell, "=  ") && is_preg(t + second) && t[second_cell] == ';') {
        put(out, "PCP(");
        put_reg(out, t, dest);
        put(out, ',');
        put_reg(out, t, second);
        put(out, ");");
        return true;
    }
    // P registers have the plain copy only, so "P00 = R01;" is refused here.
    return false;
}

}  // namespace tools
