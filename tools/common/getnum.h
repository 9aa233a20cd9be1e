// The number reader of the text tools.
//
// Syntax, as getnum reads it:
//
//   number = term { "+" term }                  ends at ",", ")" or the NUL
//   term   = blanks [ truth | hex | decimal ] blanks
//   truth  = "((" term "!=0)&1)"                1 when the term is nonzero
//   hex    = "0x" [ "G" ] { "H".."W" }          H is 0 ... W is 15, G negates
//   decimal= { "0".."9" }
//
// Values are 32-bit and all arithmetic wraps modulo 2^32. A text that is no
// term reads as 0 and consumes only blanks. A truth form that is not closed
// by "!=0)&1)" reads as 0 with the cursor back on its first "(", so getnum
// then stops on that "(". Only getnum fails: anything but ",", ")" or the
// end behind a number ends the process with exit code 2.
#pragma once

#include <cstdint>

namespace tools {

// Reads one term at `cursor` and leaves the cursor behind it (and behind
// its trailing blanks). Never fails.
std::int32_t getterm(const char*& cursor);

// Reads a sum of terms and leaves the cursor on the character that ended it
// (",", ")" or the NUL, not consumed). Anything else there is reported as
// "getnum: error: '%c'\n" on standard error and ends the run with code 2.
std::int32_t getnum(const char*& cursor);

}  // namespace tools
