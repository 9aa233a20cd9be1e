// Normalization of one brix statement.
//
// The statement forms are matched on a normalized copy of the statement, in
// which every operand and operator sits at a fixed place:
//
//   - a run of word characters is copied as it is;
//   - a run of operator characters is cut into cells of three: one operator
//     character and up to two more that follow it directly (never a ";"),
//     filled up with spaces ("=" gives "=  ", "<<=" gives "<<=", four in a
//     row give two cells);
//   - every code of 32 or less between them is dropped;
//   - the closing ";" is written as ";  " and a NUL.
//
// So "R00 = R01 + R02 ;" becomes "R00=  R01+  R02;  ": the first register at
// 0, a cell at 3, the second operand at 6, a cell at 9, the third at 12.
#pragma once

#include <cstddef>
#include <span>

namespace tools {

// The statement buffer of one translation.
constexpr std::size_t stmt_buffer_size = 65536;

// Normalizes the statement at `stmt`, which holds its ";" before any line
// end or NUL, into `buffer`. Answers the source position behind the ";", or
// nullptr when the normalized form, with its ";  " and NUL, does not fit.
// (Should the NUL come first after all, the statement ends there.)
const char* normalize_stmt(const char* stmt, std::span<char> buffer);

}  // namespace tools
