// The brix translation in-process: statement forms line by line, code mode
// and the line prefix, preprocessor lines, comments, quotes, the failures
// and the two buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/brix/brix_translate.h"
#include "tests/support/capture.h"
#include "tests/support/exit_trap.h"
#include "tools/brix/normalize.h"

namespace {

// The three outcomes differ by ok and exit together: a translation has ok true and exit -1, a
// refused source has ok false and exit -1, and a run that gave up has ok false and the status in
// exit.
struct translation {
    bool ok = false;   // a non-null result
    std::string text;  // the output, when ok
    std::string err;   // standard error
    int exit = -1;     // the status it tried to exit with, or -1
};

// Runs one translation into a buffer of exactly `room` bytes. The default of 65536 is ample for
// the line tables; the buffer tests pass their own size to reach the limit.
translation translate(const std::string& source, std::size_t room = 1 << 16) {
    translation t;
    std::vector<char> out(room);
    // The capture has to start before the call and be taken after it, so that a message printed
    // just before an exit is still in err.
    t01test::stream_capture err(stderr);
    // A run that exits leaves the lambda in the middle of the call, so the two assignments behind
    // it do not happen and ok and text keep their defaults.
    t.exit = t01test::exit_status_of([&] {
        char* end = tools::brix_translate(source, out);  // with the size, as the frame calls it
        t.ok = end != nullptr;
        // The length comes from the returned end, not from a terminator, so the comparison covers
        // exactly the bytes the translation claims to have written.
        if (end) t.text.assign(out.data(), end);
    });
    t.err = err.take();
    return t;
}

// One source and the exact output expected for it, shared by the three tables below. Both are read
// as C strings, so a case with a NUL inside cannot be written here.
struct text_case {
    const char* in;
    const char* out;
};

// googletest finds this by argument-dependent lookup when it names a failing case. Going through
// std::string prints the source quoted and escaped, so that line ends and control codes in it can
// be seen.
void PrintTo(const text_case& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.in)); }

// One fixture serves the forms, lines and code_mode tables, so a case added to any of them goes
// through the same three checks.
class brix_lines : public testing::TestWithParam<text_case> {};

TEST_P(brix_lines, translate) {
    translation t = translate(GetParam().in);
    // Stops here on a failure, as text would be empty and the comparison would say little. It also
    // tells the empty source, which must succeed with empty output, from a refusal.
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.text, GetParam().out);
    // A successful translation has to be silent as well.
    EXPECT_EQ(t.err, "");
}

// One statement per case, code mode off.
INSTANTIATE_TEST_SUITE_P(
    forms, brix_lines,
    testing::Values(
        text_case{"R00 = 5;", "LIMM(R00,5);"},
        text_case{"R00 = -5;", "LIMM(R00,-  5);"},
        text_case{"R00= -5;", "LIMM(R00,-  5);"},
        text_case{"R00=-5;", "R00=-5;"},  // "=-" is one cell
        text_case{"R00 = ~!+-7;", "R00 = ~!+-7;"},
        text_case{"R00 = ~ ! + - 7;", "LIMM(R00,~  !  +  -  7);"},
        text_case{"R00 = 5abc;", "LIMM(R00,5abc);"},
        text_case{"R00 = 0x1F;", "LIMM(R00,0x1F);"},
        text_case{"R00 = x5;", "R00 = x5;"},
        text_case{"R00 = 5 + 3;", "R00 = 5 + 3;"},
        text_case{"R00 = 5 ;", "LIMM(R00,5);"},
        text_case{"R00\v=\f5;", "LIMM(R00,5);"},  // control codes are dropped
        text_case{"R01 = R02;", "CP(R01,R02);"},
        text_case{"RFF=RA0;", "CP(RFF,RA0);"},
        text_case{"R01 = R02 + R03;", "ADD(R01,R02,R03);"},
        text_case{"R01 = R02 | R03;", "OR(R01,R02,R03);"},
        text_case{"R01 = R02 ^ R03;", "XOR(R01,R02,R03);"},
        text_case{"R01 = R02 & R03;", "AND(R01,R02,R03);"},
        text_case{"R01 = R02 - R03;", "SUB(R01,R02,R03);"},
        text_case{"R01 = R02 * R03;", "MUL(R01,R02,R03);"},
        text_case{"R01 = R02 / R03;", "DIV(R01,R02,R03);"},
        text_case{"R01 = R02 % R03;", "MOD(R01,R02,R03);"},
        text_case{"R01 = R02 << R03;", "SHL(R01,R02,R03);"},
        text_case{"R01 = R02 >> R03;", "SAR(R01,R02,R03);"},
        text_case{"R01 = R02 << 2;", "SHLI(R01,R02,2);"},
        text_case{"R01 = R02 - -2;", "SUBI(R01,R02,-  2);"},
        text_case{"R01 = R02 & 0xFF;", "ANDI(R01,R02,0xFF);"},
        text_case{"R01 = R02 < < 2;", "R01 = R02 < < 2;"},
        text_case{"R01 = R02 + R03 + R04;", "R01 = R02 + R03 + R04;"},
        text_case{"R01 = R02 + 3 + 4;", "R01 = R02 + 3 + 4;"},
        text_case{"R01 = R02 + P03;", "R01 = R02 + P03;"},
        text_case{"R01 = R02 == R03;", "R01 = R02 == R03;"},
        text_case{"R01 += R02;", "ADD(R01,R01,R02);"},
        text_case{"R01 |= R02;", "OR(R01,R01,R02);"},
        text_case{"R01 ^= 1;", "XORI(R01,R01,1);"},
        text_case{"R01 &= 1;", "ANDI(R01,R01,1);"},
        text_case{"R01 -= 1;", "SUBI(R01,R01,1);"},
        text_case{"R01 *= 1;", "MULI(R01,R01,1);"},
        text_case{"R01 /= 1;", "DIVI(R01,R01,1);"},
        text_case{"R01 %= 1;", "MODI(R01,R01,1);"},
        text_case{"R01 <<= 1;", "SHLI(R01,R01,1);"},
        text_case{"R01 >>= 3;", "SARI(R01,R01,3);"},
        text_case{"R01 += R02 + 1;", "R01 += R02 + 1;"},
        text_case{"R01 += 1 + 1;", "R01 += 1 + 1;"},
        text_case{"R01 + = 1;", "R01 + = 1;"},
        text_case{"R01++;", "ADDI(R01,R01,1);"},
        text_case{"R01 --;", "SUBI(R01,R01,1);"},
        text_case{"R01 ++ ;", "ADDI(R01,R01,1);"},
        text_case{"R01+++;", "R01+++;"},
        text_case{"P01 = P02;", "PCP(P01,P02);"},
        text_case{"P01 = R02;", "P01 = R02;"},
        text_case{"R01 = P02;", "R01 = P02;"},
        text_case{"P01 = P02 + P03;", "P01 = P02 + P03;"},
        text_case{"P01++;", "P01++;"},
        text_case{"r01 = 5;", "r01 = 5;"},
        text_case{"R0a = 5;", "R0a = 5;"},
        text_case{"R001 = 5;", "R001 = 5;"},
        text_case{"R0G = 5;", "R0G = 5;"},
        text_case{"R00;", "R00;"},
        text_case{"R00 = ;", "R00 = ;"},
        text_case{";", ";"},
        text_case{"integer x;", "integer x;"},
        text_case{"int;", "int;"},
        text_case{"label:", "label:"},
        text_case{"   \t R00 = 1;", "LIMM(R00,1);"},
        text_case{"\vR00 = 1;", "LIMM(R00,1);"},
        text_case{"R00 = 1;   R01 = 2;  ", "LIMM(R00,1);LIMM(R01,2);"},
        text_case{"x = 1; y z", "x = 1;y z"},
        text_case{"call(R00, R01);", "call(R00, R01);"},
        text_case{"R00 = 1 // c;", "R00 = 1 // c;"}));

// Several lines: blanks, line ends, preprocessor lines, comments, quotes.
INSTANTIATE_TEST_SUITE_P(
    lines, brix_lines,
    testing::Values(
        text_case{"", ""},
        text_case{"R00 = 1;\r\nR01++;\r\n", "LIMM(R00,1);\r\nADDI(R01,R01,1);\r\n"},
        text_case{"  \n\t\n", "\n\n"},
        text_case{"R00 =\n   5;\n", "R00 =\n5;\n"},  // split statements stay
        text_case{"  #define A 1  \nR00=1;", "#define A 1  \nLIMM(R00,1);"},
        text_case{"#define M \\\n   R00 = 1; \\\n  x\nR00=1;\n",
                  "#define M \\\n   R00 = 1; \\\n  x\nLIMM(R00,1);\n"},
        text_case{"#define M \\\r\n  y\r\nR00=1;", "#define M \\\r\n  y\r\nLIMM(R00,1);"},
        text_case{"#a \\\n\n\n  b\nR00=1;", "#a \\\n\n\n  b\nLIMM(R00,1);"},
        text_case{"#x \\", "#x \\"},
        text_case{"#x \\\n", "#x \\\n"},
        text_case{"R00=1; #pragma x\nR01=2;", "LIMM(R00,1);#pragma x\nLIMM(R01,2);"},
        text_case{"// x R00 = 1;\nR00 = 1; // y\n", "// x R00 = 1;\nLIMM(R00,1);// y\n"},
        text_case{"  // x", "// x"},
        text_case{"a / b;", "a / b;"},
        text_case{"puts(\"a; b\");", "puts(\"a;b\");"},
        text_case{"puts(\"x\"); R00 = 1;", "puts(\"x\");LIMM(R00,1);"},
        text_case{"R00 = '5';", "R00 = '5';"},
        text_case{"R00 = 5; \"x\" y", "LIMM(R00,5);\"x\" y"},
        text_case{"c = 'a'; R00 = 1;\n", "c = 'a';LIMM(R00,1);\n"}));

// Code mode and the line prefix.
INSTANTIATE_TEST_SUITE_P(
    code_mode, brix_lines,
    testing::Values(
        text_case{"KURVM_HEADER();\nR00 = 1;\n\n   \nlabel:\n#if X\n// c\nR01++;\n",
                  "KURVM_HEADER();\n_ LIMM(R00,1);\n\n\n_ label:\n#if X\n// c\n_ ADDI(R01,R01,1);\n"},
        text_case{"KURVM_HEADER(); R00 = 1;\n", "KURVM_HEADER();_ LIMM(R00,1);\n"},
        text_case{"brix_code(1);R00 = 1;\n", "_ LIMM(R00,1);\n"},
        text_case{"brix_code(1);\nR00 = 1;\nbrix_code(0);\nR00 = 1;\n",
                  "\n_ LIMM(R00,1);\n\nLIMM(R00,1);\n"},
        text_case{"brix_code(1);\nR00 = 1; R01 = 2; x\n", "\n_ LIMM(R00,1);LIMM(R01,2);x\n"},
        text_case{"brix_code(1);\nfoo(a,\n   b);\n", "\n_ foo(a,\n_ b);\n"},
        text_case{"brix_code(1);\nKURVM_HEADER();\n", "\nKURVM_HEADER();\n"},
        text_case{"brix_code(1);\n#a \\\n b\nR00 = 1; // c\n", "\n#a \\\n b\n_ LIMM(R00,1);// c\n"},
        text_case{"brix_code(1);\n  brix_code(0);  R00=1;\n", "\nLIMM(R00,1);\n"},
        text_case{"brix_code(1);\nR00=1; brix_code(0); R01=1;\n", "\n_ LIMM(R00,1);LIMM(R01,1);\n"},
        text_case{"brix_code(1);\nputs(\"a\");\n", "\n_ puts(\"a\");\n"},
        text_case{"brix_code(2);\nR00=1;", "brix_code(2);\nLIMM(R00,1);"},
        text_case{"brix_code (1);\nR00=1;", "brix_code (1);\nLIMM(R00,1);"}));

// The opener counts wherever it stands: behind a line comment, inside a string, on a preprocessor
// line, or after statements that would translate. A source cannot hide it by context, and the good
// first line of the last case does not save it.
TEST(brix_failures, comment_opener_anywhere_fails_with_nothing_written) {
    for (const char* source : {"/*", "R00 = 1; /* c */", "// a /* b\n", "puts(\"/*\");", "#if 0 /*\n", "R00=1;\na/*"}) {
        translation t = translate(source);
        EXPECT_FALSE(t.ok) << source;
        // Refused by a null result, not by an exit: the caller gets control back.
        EXPECT_EQ(t.exit, -1) << source;
        EXPECT_EQ(t.err, "find: '/*'\n") << source;
    }
    // The text ends at its first NUL: what lies behind it, "/*" included,
    // is not the text's.
    translation t = translate(std::string("R00 = 1;\0/*", 11));
    // The length 11 is 8 bytes of statement, the NUL and the two of the opener. Without it the
    // string would already end at the NUL on construction and the case would test nothing.
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.text, "LIMM(R00,1);");
    EXPECT_EQ(t.err, "");
}

// Silence is what sets this refusal apart from the comment opener's. The cases show that a tab or
// a vertical tab serves as the blank, and that a declaration is found on a later line or as the
// second statement of a line.
TEST(brix_failures, declaration_fails_without_message) {
    for (const char* source : {"int x;", "  int\tx;", "R00=1;\nint x;\n", "x; int y = 1;", "int\vx;"}) {
        translation t = translate(source);
        EXPECT_FALSE(t.ok) << source;
        EXPECT_EQ(t.exit, -1) << source;
        EXPECT_EQ(t.err, "") << source;
    }
    // Not declarations: "int" without a blank behind it, or not before a ";"
    // on its line.
    for (const char* source : {"integer x;", "int;", "int\nx;", "print x;", "x = int y;"}) {
        translation t = translate(source);
        EXPECT_TRUE(t.ok) << source;
        // Comparing with the source works only because these texts pass through unchanged; a case
        // with indentation or a translatable statement would need its own expected output.
        EXPECT_EQ(t.text, source) << source;
    }
}

// The normalized statement with its ";  " and NUL fills the buffer exactly,
// or goes one byte over.
TEST(brix_buffers, statement_buffer_fits_exactly_or_fails_the_run) {
    // Three bytes go to the \";  \" and one to the NUL. With the 65536 that the message below
    // names, body is 65532, which is 21844 cells of three bytes with no remainder; a size that
    // left one would move the cell cases off the limit.
    const std::size_t body = tools::stmt_buffer_size - 4;
    struct limit_case {
        const char* name;
        std::string stmt;
        bool fits;
    };
    // The blank keeps the signs apart, since neighbouring ones can join into one cell. Each pair
    // is two bytes in the source but three once normalized, so these cases reach the limit by
    // normalized size, not by source length.
    std::string cells;  // "+ " normalizes to one three-byte cell
    for (std::size_t i = 0; i < body / 3; ++i) cells += "+ ";
    const std::string one_cell_less = cells.substr(2);
    // Traced for the last case: 3 bytes of \"xxx\", 21842 cells making 65526, and the closing
    // cell's 3 give 65532, an exact fit. A single x behind the full row of cells gives 65533 and
    // fails. The blanks case is 9999 bytes longer in the source than its 65532 normalized bytes
    // and still fits.
    const limit_case cases[] = {
        {"word", std::string(body, 'x') + ";", true},
        {"word one over", std::string(body + 1, 'x') + ";", false},
        {"blanks do not count", std::string(body / 2, 'x') + std::string(9999, ' ') + std::string(body / 2, 'x') + ";", true},
        {"cells", cells + ";", true},
        {"cells one over", cells + "x;", false},
        {"cells one cell over", cells + "+;", false},
        {"last cell two bytes over", "x" + one_cell_less + "+;", false},
        {"last cell fits exactly behind a word", "xxx" + one_cell_less.substr(2) + "+;", true},
    };
    for (const limit_case& c : cases) {
        translation t = translate("\n\n" + c.stmt + "\n", 1 << 20);
        if (c.fits) {
            EXPECT_TRUE(t.ok) << c.name;
            // None of these is a translatable form, so the source text must come back as it was,
            // the 9999 blanks included, and not in its normalized spelling.
            EXPECT_EQ(t.text, "\n\n" + c.stmt + "\n") << c.name;
            EXPECT_EQ(t.exit, -1) << c.name;
        } else {
            EXPECT_EQ(t.exit, 1) << c.name;
            // The limit is spelled out here while the cases follow stmt_buffer_size, so a change
            // of that constant needs this text changed too.
            EXPECT_EQ(t.err, "too large statement: line 3, over 65536 bytes\n") << c.name;
        }
    }
}

// Each kind of write (a copied run, a translation, a preprocessor line, the
// prefix, a line end) stops at the buffer's end.
TEST(brix_buffers, output_buffer_fills_exactly_or_fails_the_run) {
    // needed counts the output, not the source: \"R00++;\" is 6 bytes but becomes
    // \"ADDI(R00,R00,1);\" with 16.
    struct room_case {
        const char* source;
        std::size_t needed;  // output bytes
    };
    // Further counts: the three assignments give 3 * 12 = 36, and the code mode case gives 4, a
    // line end, the two-byte prefix and the x, as the brix_code call itself leaves no text.
    const room_case cases[] = {
        {"R00++;", 16},
        {"R00 = -5;", 15},
        {"label: x", 8},
        {"#define A \\\n b\n", 15},
        {"// c\n", 5},
        {"\n\n\n", 3},
        {"brix_code(1);\nx", 4},
        {"R00=1;R01=2;R02=3;", 36},
    };
    for (const room_case& c : cases) {
        translation fits = translate(c.source, c.needed);
        // Room for exactly the output must do, so no spare byte for a terminating NUL may be asked
        // for.
        EXPECT_TRUE(fits.ok) << c.source;
        // Only the size is compared, since the tables above cover the wording of such outputs.
        EXPECT_EQ(fits.text.size(), c.needed) << c.source;

        // The smallest needed is 3, so the room does not drop below 2 here.
        translation short_by_one = translate(c.source, c.needed - 1);
        EXPECT_EQ(short_by_one.exit, 1) << c.source;
        // The message names the room that was given, 15 for the first case, and unlike the
        // statement message it has no line number.
        EXPECT_EQ(short_by_one.err, "too large output: over " + std::to_string(c.needed - 1) + " bytes\n")
            << c.source;
    }
}

}  // namespace
