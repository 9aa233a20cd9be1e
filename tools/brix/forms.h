// The statement forms of brix and their KURVM text.
//
//   brix statement      KURVM text           (Rd Rs Rt: R and two hex digits,
//   Rd = c;             LIMM(Rd,c);           Pd Ps: P and two hex digits,
//   Rd = Rs;            CP(Rd,Rs);            c: unary cells and a word that
//   Rd = Rs op Rt;      NAME(Rd,Rs,Rt);       begins with a digit)
//   Rd = Rs op c;       NAMEI(Rd,Rs,c);
//   Rd op= Rs;          NAME(Rd,Rd,Rs);
//   Rd op= c;           NAMEI(Rd,Rd,c);
//   Rd++;  Rd--;        ADDI(Rd,Rd,1);  SUBI(Rd,Rd,1);
//   Pd = Ps;            PCP(Pd,Ps);
//
// The forms are matched on the normalized statement (normalize.h), where
// every operand and cell of these forms sits at a fixed position. Each test
// below reads a position only after the ones before it matched something
// other than the NUL, so no test looks past the end of the statement.
#pragma once

#include <cstddef>

#include "tools/common/out_cursor.h"

namespace tools {

// "R"/"P", two hex digits (0-9, A-F) and an operator character behind them.
bool is_rreg(const char* t);
bool is_preg(const char* t);

// The length of the constant at `t` (unary cells "!  ", "~  ", "+  ", "-  ",
// then a word that begins with a decimal digit), or 0 when there is none.
std::size_t const_length(const char* t);

// Copies the constant at t[pos] to the output (each unary cell whole, then
// the word up to an operator character or a code of 32 or less) and answers
// the position where the copy stopped.
std::size_t copy_const(const char* t, std::size_t pos, OutCursor& out);

// Writes the KURVM text of the normalized statement `t` and answers true,
// or writes nothing and answers false when the statement fits no form.
bool translate_stmt(const char* t, OutCursor& out);

}  // namespace tools
