// nestlab's passes in-process: the file-name scan and layout, the six
// directives, the stack checks and the output buffer. Exits (getnum's 2,
// a full buffer's 1) unwind through the exit trap.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/capture.h"
#include "tests/support/exit_trap.h"
#include "tools/nestlab/filename_table.h"
#include "tools/nestlab/lbstk_expand.h"
#include "tools/nestlab/scan_filenames.h"

namespace {

using tools::FilenameTable;

// What one in-process run leaves behind. The defaults describe a run that got nowhere: an exit
// inside the scan leaves scan at -1, and one inside the expansion leaves scan at 0 with ok still
// false. The table belongs to the result, so names, sizes and starts can be checked after run has
// returned.
struct run_result {
    int scan = -1;     // scan_filenames' result
    bool ok = false;   // the expansion answered an end
    std::string text;  // its output
    std::string out;   // standard output
    std::string err;   // standard error
    int exit = -1;     // the status it tried to exit with, or -1
    std::unique_ptr<FilenameTable> table = std::make_unique<FilenameTable>();
};

// Scans first, because the expansion takes its data heads from the table the scan fills, then
// expands with the same source and table. A scan result other than 0 skips the expansion, leaving
// ok false and text empty.
run_result run(const std::string& source, std::int32_t mul = 1, std::int32_t flags = 0,
               std::size_t room = 1 << 20) {
    // Lives outside the lambda below, so whatever was assigned before an exit unwound is still
    // there to check.
    run_result r;
    std::vector<char> buffer(room);
    t01test::stream_capture out(stdout);
    t01test::stream_capture err(stderr);
    // Both passes run inside the trap because either can exit: a bad number in a lbstk5 already
    // stops the scan, one in another directive stops the expansion.
    r.exit = t01test::exit_status_of([&] {
        tools::init_filename_table(*r.table);
        r.scan = tools::scan_filenames(source.c_str(), *r.table);
        if (r.scan != 0) return;
        char* end = tools::lbstk_expand(source.c_str(), buffer, *r.table, mul, flags);
        r.ok = end != nullptr;
        // The text is taken as a pointer range, so its length comes from the returned end and
        // bytes such as \x01 or \xff are kept.
        if (end) r.text.assign(buffer.data(), end);
    });
    r.err = err.take();
    r.out = out.take();
    return r;
}

// The stored name carries its closing quote, so the length has to come from filename_length;
// reading up to a NUL would include the quote.
std::string name_of(const tools::FilenameEntry& e) { return {e.name, tools::filename_length(e)}; }

struct text_case {
    const char* in;
    const char* out;
};

// googletest finds this by argument-dependent lookup and uses it to show the parameter of a
// failing case. Going through std::string prints the input as escaped text; without this function
// the struct would be dumped as raw bytes.
void PrintTo(const text_case& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.in)); }

class directives : public testing::TestWithParam<text_case> {};

// The scan is asserted first, since after a failed scan the output would be empty for an unrelated
// reason. Both streams must stay silent: flags is 0 here, so no report line is due.
TEST_P(directives, expand) {
    run_result r = run(GetParam().in);
    ASSERT_EQ(r.scan, 0) << r.err;
    EXPECT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.text, GetParam().out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
}

// Labels count up from the lbstk0 value, or from 0. In the case that gives "163", lbstk1(1,3,1)
// pushes label 0 and moves the counter to 3, lbstk3(1) takes 3 as its block, lbstk2 pops 0 and
// adds 0xIH (16), and lbstk4(0) writes 3: "16" then "3". With lbstk0(10), a count of 0xGJ (-2)
// moves the counter back to 8. Two pushes on one stack come off last first, hence "1 0".
INSTANTIATE_TEST_SUITE_P(
    table, directives,
    testing::Values(
        text_case{"", ""},
        text_case{"no directives; (here) \"at\" all\r\n\x01\xff", "no directives; (here) \"at\" all\r\n\x01\xff"},
        text_case{"lbstk1 (0,1,1); LBSTK1(0,1,1); lbstk6(1); lbstk(0); lbstk7( lbstk", "lbstk1 (0,1,1); LBSTK1(0,1,1); lbstk6(1); lbstk(0); lbstk7( lbstk"},
        text_case{"llbstk3(1);lbstklbstk4(0)", "llbstk0"},
        // the Part's block example: 100 to 103, then 104
        text_case{"lbstk0(100);\nlbstk3(4);\nA lbstk4(0) B lbstk4(3)\nlbstk3(2);lbstk4(0)",
                  "\n\nA 100 B 103\n104"},
        text_case{"lbstk1(0,2,2);\nJMP(lbstk2(0,0));\nJMP(lbstk2(0,1));", "\nJMP(0);\nJMP(1);"},
        text_case{"lbstk3(1);xlbstk4(0)y", "x0y"},
        text_case{"lbstk0(5);\nlbstk0(9);\nlbstk3(1);lbstk4(0)", "\n\n5"},
        text_case{"lbstk0(7) later;lbstk0(1x);lbstk3(1);lbstk4(0)", "7"},  // only the first lbstk0 is read
        text_case{"a lbstk0(1) junk\n more;rest", "a rest"},
        text_case{"lbstk3(1)\n;lbstk4(0)", "0"},
        text_case{"lbstk3(1);lbstk4(0) tail)", "0 tail)"},
        text_case{"lbstk1(0", ""},                   // no ")": to the end
        text_case{"lbstk3(2) no semicolon", ""},
        text_case{"lbstk1(0);x", "x"},                // left-out arguments read as 0
        text_case{"lbstk1(1 , 3 , 1 );lbstk3(1);lbstk2( 1 , 0xIH )lbstk4(0)", "163"},
        text_case{"lbstk1(0,0,1);lbstk2(0,0xGQ)", "-9"},
        text_case{"lbstk0(10);lbstk3(0xGJ);lbstk3(1);lbstk4(0)", "8"},  // a negative count goes back
        text_case{"lbstk0(2147483647);lbstk3(2);lbstk4(1)", "-2147483648"},
        text_case{"lbstk3(5);lbstk4(0xGI)", "-1"},   // only i < sz is checked
        text_case{"lbstk3(((1!=0)&1)+((0!=0)&1));lbstk4(0)", "0"},
        text_case{"lbstk1(0,1,1);lbstk1(0,1,1);lbstk2(0,0) lbstk2(0,0)", "1 0"},
        text_case{"lbstk1(3,5,1);lbstk1(2,0,1);lbstk2(3,0)lbstk2(2,0)", "05"},
        // data heads: x at 0 (size 0), data at 1000
        text_case{"lbstk5(\"x\",0);\nlbstk5(\"data\",4);", "DB(0x00,0x00,0x00,0x00);\nDB(0x00,0x00,0x03,0xEC);"},
        text_case{"lbstk5( \"a\" , 1 ) x", "DB(0x00,0x00,0x00,0x01) x"},
        text_case{"lbstk5(\"a\",5)lbstk5(\"a\",0xGI)lbstk5(\"b\",0)",
                  "DB(0x00,0x00,0x00,0x05)DB(0xFF,0xFF,0xFF,0xFF)DB(0x00,0x00,0x03,0xE8)"},
        text_case{"lbstk5(\"a\",0xIHHHHHHH+0xNHHHHH+0xNHHH+0xMH)", "DB(0x10,0x60,0x60,0x50)"},
        text_case{"lbstk5(x) \"q\",3)", "DB(0x00,0x00,0x00,0x03)"},
        text_case{"lbstk3(1);\"lbstk4(0)\" // lbstk4(0)", "\"0\" // 0"}));

TEST(mul, scales_the_pushes_of_lbstk1) {
    struct mul_case {
        std::int32_t mul;
        const char* in;
        const char* out;
        // Compared in full for successes too, where it is empty.
        const char* err;
    };
    // With mul 2, lbstk1(0,1,1) pushes label 0 twice: two pops empty the stack, while a single pop
    // leaves an entry and fails at the end. With mul 0 nothing is pushed, yet the label is still
    // used up, so the next block starts at 1.
    const mul_case cases[] = {
        {1, "lbstk1(0,1,1);lbstk2(0,0)", "0", ""},
        {2, "lbstk1(0,1,1);lbstk2(0,0) lbstk2(0,0)", "0 0", ""},
        {2, "lbstk1(0,1,1);lbstk2(0,0)", nullptr, "nestlab: error: stkp[0] != 0\n"},
        {0, "lbstk1(0,1,1);lbstk3(1);lbstk4(0)", "1", ""},
        {0, "lbstk1(0,1,1);lbstk2(0,0)", nullptr, "lbstk2: error: stkp[0] < 0\n"},
        {-1, "lbstk1(0,0,0xGI);lbstk2(0,0)", "0", ""},   // -1 times -1 pushes once
        {65536, "lbstk1(0,0,65536);", "", ""},           // 2^32 pushes wrap to none
    };
    for (const mul_case& c : cases) {
        run_result r = run(c.in, c.mul);
        EXPECT_EQ(r.ok, c.out != nullptr) << c.mul << " " << c.in;
        if (c.out) {
            EXPECT_EQ(r.text, c.out) << c.mul << " " << c.in;
        }
        EXPECT_EQ(r.err, c.err) << c.mul << " " << c.in;
    }
}

TEST(report_line, goes_to_standard_output_with_flags_bit_0) {
    struct report_case {
        const char* in;
        std::int32_t mul;
        std::int32_t flags;
        const char* out;
    };
    // Bit 0 is set in 1, 3 and -1 but not in 2, which prints nothing. The reported label is that
    // of the first lbstk0, so 100 and not 5, and 0 when there is none.
    const report_case cases[] = {
        {"lbstk0(100);lbstk0(5);", 3, 1, "lbstk0=100, mul=3, flags=1\n"},
        {"no first label", 1, 3, "lbstk0=0, mul=1, flags=3\n"},
        {"lbstk0(0xGI);", 0, -1, "lbstk0=-1, mul=0, flags=-1\n"},
        {"lbstk0(100);", 1, 2, ""},
        // printed before the walk meets its error
        {"lbstk2(0,0)", 1, 1, "lbstk0=0, mul=1, flags=1\n"},
    };
    for (const report_case& c : cases) {
        run_result r = run(c.in, c.mul, c.flags);
        EXPECT_EQ(r.out, c.out) << c.in;
    }
}

TEST(directive_errors, fail_the_expansion_with_their_message) {
    struct error_case {
        const char* in;
        const char* err;
    };
    // Before the first lbstk3 the block size is -1, so even index 0 fails; after lbstk3(0) it is 0
    // and index 0 still fails. Entries left over are reported for the lowest such stack: with
    // stacks 3 and 1 both filled, the message names 1. The depth limit counts the sum of pushes:
    // 65535 fits, and 2 more would make 65537.
    const error_case cases[] = {
        {"lbstk2(1,0)", "lbstk2: error: stkp[1] < 0\n"},
        {"lbstk1(0,2,2);lbstk2(0,0)lbstk2(0,1)lbstk2(0,0)", "lbstk2: error: stkp[0] < 0\n"},
        {"lbstk4(0)", "lbstk4: error: i=0 (sz=-1)\n"},
        {"lbstk4(0xGI)", "lbstk4: error: i=-1 (sz=-1)\n"},
        {"lbstk0(100);lbstk3(4);lbstk4(4)", "lbstk4: error: i=4 (sz=4)\n"},
        {"lbstk3(0);lbstk4(0)", "lbstk4: error: i=0 (sz=0)\n"},
        {"lbstk1(2,1,1);", "nestlab: error: stkp[2] != 0\n"},
        {"lbstk1(3,1,1);lbstk1(1,1,1);", "nestlab: error: stkp[1] != 0\n"},
        {"lbstk1(4,0,1);", "lbstk1: error: stack 4 not in 0..3\n"},
        {"lbstk1(0xGI,0,0);", "lbstk1: error: stack -1 not in 0..3\n"},
        {"lbstk2(4,0)", "lbstk2: error: stack 4 not in 0..3\n"},
        {"lbstk2(65536,0)", "lbstk2: error: stack 65536 not in 0..3\n"},
        {"lbstk1(0,0,65537);", "lbstk1: error: stkp[0] > 65536\n"},
        {"lbstk1(1,0,65535);lbstk1(1,0,2);", "lbstk1: error: stkp[1] > 65536\n"},
    };
    for (const error_case& c : cases) {
        run_result r = run(c.in);
        EXPECT_EQ(r.scan, 0) << c.in;
        EXPECT_FALSE(r.ok) << c.in;
        // These errors come back as a null end; the process is not asked to exit.
        EXPECT_EQ(r.exit, -1) << c.in;
        EXPECT_EQ(r.err, c.err) << c.in;
    }
}

TEST(stacks, hold_exactly_65536_entries_each) {
    // stack 0: 32768 times label 0, then 32768 times label 1; stack 3:
    // 65536 times label 1
    std::string source = "lbstk1(0,1,32768);lbstk1(0,0,32768);lbstk1(3,0,65536);";
    std::string expected;
    // Pops come in reverse order of the pushes: the first 32768 from stack 0 give label 1, the
    // rest label 0, while stack 3 gives 1 throughout. So the pairs are "11" up to i = 32767 and
    // "01" from there on.
    for (int i = 0; i < 65536; ++i) {
        source += "lbstk2(0,0)lbstk2(3,0)";
        expected += i < 32768 ? "11" : "01";
    }
    run_result r = run(source);
    EXPECT_TRUE(r.ok) << r.err;
    // Compared as a bool, so a mismatch does not print two strings of 131072 characters.
    EXPECT_TRUE(r.text == expected);
}

// An earlier directive can consume into the middle of a lbstk5, so that
// the expansion meets quotes the scan never read as a name.
TEST(directive_errors, lbstk5_that_the_scan_never_saw) {
    // lbstk3's ";" lies inside the name "a;lbstk5(b": the walk goes on at
    // the inner lbstk5, whose name is the text between the next quotes.
    run_result unknown = run("lbstk3(0) lbstk5(\"a;lbstk5(b\",0) \"zz\",5);");
    // The scan reads one well-formed lbstk5 with the name "a;lbstk5(b", so the failure belongs to
    // the expansion alone. There the next pair of quotes encloses ",0) ", which is not in the
    // table.
    EXPECT_EQ(unknown.scan, 0);
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.err, "lbstk5: error: unknown filename\n");

    // Without the trailing "zz" text, a single quote remains after the inner lbstk5, so its name
    // has no closing quote.
    run_result unclosed = run("lbstk3(0) lbstk5(\"a;lbstk5(b\",0)");
    EXPECT_EQ(unclosed.scan, 0);
    EXPECT_FALSE(unclosed.ok);
    EXPECT_EQ(unclosed.err, "lbstk5: syntax error\n");
}

TEST(getnum_in_directives, ends_the_run_with_code_2) {
    struct bad_number {
        const char* in;
        char named;
    };
    // The message names the character at which the number stopped making sense: the "x" in 1x, or
    // the second number where a comma or ")" was due. A minus sign is refused as well; negative
    // values are written in the 0xGI form. A line end before the number is refused too, unlike the
    // blanks accepted elsewhere.
    const bad_number cases[] = {
        {"lbstk0(1x);", 'x'},
        {"lbstk1(0,x,1);", 'x'},
        {"lbstk1(0 1);", '1'},
        {"lbstk2(0;0)", ';'},
        {"lbstk3(5;", ';'},
        {"lbstk3(1);lbstk4(-1)", '-'},
        {"lbstk5(\"a\",1 2)", '2'},    // found by the scan
        {"lbstk5(\"a\",\n1)", '\n'},
    };
    for (const bad_number& c : cases) {
        run_result r = run(c.in);
        EXPECT_EQ(r.exit, 2) << c.in;
        EXPECT_EQ(r.err, std::string("getnum: error: '") + c.named + "'\n") << c.in;
    }
}

TEST(output_buffer, fills_exactly_or_fails_the_run) {
    struct room_case {
        const char* in;
        std::size_t needed;
    };
    // Sizes are those of the finished output: "22" is 2 bytes, "x -2" is 4 and "ab -1 cd" is 8.
    // The first case grows beyond its source: 22 bytes, then ")" and ";", make 24.
    const room_case cases[] = {
        {"lbstk5(\"n\",1);", 24},           // 22 for the 12 bytes up to the ")"
        {"lbstk3(3);lbstk4(2)lbstk4(2)", 2},
        {"lbstk0(0xGJ);lbstk3(1);x lbstk4(0)", 4},
        {"plain text", 10},
        {"lbstk1(0,0,1);ab lbstk2(0,0xGI) cd", 8},
    };
    for (const room_case& c : cases) {
        run_result fits = run(c.in, 1, 0, c.needed);
        EXPECT_TRUE(fits.ok) << c.in << fits.err;
        EXPECT_EQ(fits.text.size(), c.needed) << c.in;

        // One byte less must end the run with status 1 instead of writing past the buffer. The
        // smallest size needed is 2, so the buffer here still has at least one byte.
        run_result short_by_one = run(c.in, 1, 0, c.needed - 1);
        EXPECT_EQ(short_by_one.exit, 1) << c.in;
        EXPECT_EQ(short_by_one.err, "too large output: over " + std::to_string(c.needed - 1) + " bytes\n")
            << c.in;
    }
}

// --- the file-name scan and the layout ---

TEST(scan_filenames, no_lbstk5_gives_an_empty_table) {
    // A directive needs its "(" directly behind the word; with a blank between them, neither
    // lbstk5 counts.
    run_result r = run("lbstk4 lbstk5 \"x\",1 lbstk5 (\"y\",2)");
    EXPECT_EQ(r.scan, 0);
    EXPECT_EQ(r.table->used, 0u);
    EXPECT_EQ(r.table->entry[0].name[0], '\0');
    // The end marker's start is -1 even with no names stored.
    EXPECT_EQ(r.table->entry[tools::end_marker_entry].start, -1);
}

TEST(scan_filenames, stores_names_in_first_use_order_with_largest_offsets) {
    // "a" comes with 10, 20 and 15 and keeps 20, so neither the first nor the last offset wins.
    // Offsets compare as unsigned, which makes 0xGI (-1) beat 5.
    run_result r = run("lbstk5(\"a\",10) lbstk5(\"b\",5) lbstk5(\"a\",20) lbstk5(\"a\",15) lbstk5(\"A\",0)"
                       " lbstk5(\"\",7) lbstk5(\"b\",0xGI)");
    ASSERT_EQ(r.scan, 0);
    ASSERT_EQ(r.table->used, 4u);
    const FilenameTable& t = *r.table;
    EXPECT_EQ(name_of(t.entry[0]), "a");
    EXPECT_EQ(name_of(t.entry[1]), "b");
    EXPECT_EQ(name_of(t.entry[2]), "A");  // case counts
    EXPECT_EQ(name_of(t.entry[3]), "");   // the empty name is a name
    EXPECT_EQ(std::string(t.entry[0].name, 2), "a\"");  // stored with its quote
    EXPECT_EQ(t.entry[0].size, 20u);
    EXPECT_EQ(t.entry[1].size, 0xFFFFFFFFu);  // -1 counts as the largest
    EXPECT_EQ(t.entry[2].size, 0u);
    EXPECT_EQ(t.entry[3].size, 7u);
    EXPECT_EQ(t.entry[0].start, 0);
    EXPECT_EQ(t.entry[1].start, 1000);
    // The sum is cut down to a multiple of 1000, so 2098 gives 2000; the next start is 2000 + 0 +
    // 1099 = 3099, cut to 3000.
    EXPECT_EQ(t.entry[2].start, 2000);  // 1000 + 0xFFFFFFFF + 1099 wraps to 2098
    EXPECT_EQ(t.entry[3].start, 3000);
    EXPECT_EQ(t.entry[4].name[0], '\0');
}

TEST(scan_filenames, quotes_and_comma_are_searched_beyond_the_directive) {
    // The ")" and the line end before the first quote are passed over, and so is the text between
    // the closing quote and the comma.
    run_result r = run("lbstk5(x)\n\"far\" away , 3");
    ASSERT_EQ(r.scan, 0);
    ASSERT_EQ(r.table->used, 1u);
    EXPECT_EQ(name_of(r.table->entry[0]), "far");
    EXPECT_EQ(r.table->entry[0].size, 3u);
}

TEST(scan_filenames, layout_starts_each_file_100_past_the_last_at_a_multiple_of_1000) {
    struct layout_case {
        std::uint32_t size;
        std::int32_t next_start;
    };
    // The next start is size + 1099 cut down to a multiple of 1000, as "p" starts at 0. The pairs
    // sit on both sides of a step: 900 gives 1999 and so 1000, 901 gives 2000.
    const layout_case cases[] = {
        {0, 1000}, {1, 1000}, {900, 1000}, {901, 2000}, {1900, 2000}, {1901, 3000}, {99999, 101000},
    };
    for (const layout_case& c : cases) {
        std::string source = "lbstk5(\"p\"," + std::to_string(c.size) + ") lbstk5(\"q\",0)";
        run_result r = run(source);
        ASSERT_EQ(r.scan, 0);
        EXPECT_EQ(r.table->entry[0].start, 0);
        EXPECT_EQ(r.table->entry[1].start, c.next_start) << c.size;
    }
    // Starts follow from the one before, not from 0.
    run_result r = run("lbstk5(\"p\",901) lbstk5(\"q\",900) lbstk5(\"r\",0)");
    // "q" starts at 2000, and 2000 + 900 + 1099 = 3999 is cut to 3000. Counted from 0, the size of
    // 900 would have given 1000.
    EXPECT_EQ(r.table->entry[2].start, 3000);
}

TEST(scan_filenames, name_of_1023_bytes_fits_and_1024_is_too_long) {
    std::string fits(tools::max_filename, 'n');
    // Using the longest name twice also checks that it is found again: one entry, and both data
    // heads count from start 0.
    run_result r = run("lbstk5(\"" + fits + "\",1) lbstk5(\"" + fits + "\",2)");
    ASSERT_EQ(r.scan, 0);
    EXPECT_EQ(r.table->used, 1u);
    EXPECT_EQ(name_of(r.table->entry[0]), fits);
    EXPECT_EQ(r.text, "DB(0x00,0x00,0x00,0x01) DB(0x00,0x00,0x00,0x02)");

    r = run("lbstk5(\"" + fits + "n\",1)");
    EXPECT_EQ(r.scan, 2);
    EXPECT_EQ(r.err, "lbstk5: too long filename\n");
}

TEST(scan_filenames, holds_1023_names_and_refuses_the_1024th) {
    std::string source;
    for (int i = 0; i < 1023; ++i) source += "lbstk5(\"f" + std::to_string(i) + "\",0)\n";
    // The lookup of a known name has to come before the check for a full table, or this last use
    // of "f7" would be refused. Its offset of 1 does not move the later starts: 7000 + 1 + 1099 is
    // still cut to 8000.
    run_result full = run(source + "lbstk5(\"f7\",1)\n");  // a known name still fits
    ASSERT_EQ(full.scan, 0) << full.err;
    EXPECT_EQ(full.table->used, 1023u);
    EXPECT_EQ(name_of(full.table->entry[1022]), "f1022");
    EXPECT_EQ(full.table->entry[1022].start, 1022000);
    EXPECT_EQ(full.table->entry[tools::end_marker_entry].start, -1);
    EXPECT_EQ(full.table->entry[tools::end_marker_entry].name[0], '\0');
    EXPECT_TRUE(full.ok);

    run_result over = run(source + "lbstk5(\"f1023\",0)\n");
    EXPECT_EQ(over.scan, 3);
    EXPECT_EQ(over.err, "lbstk5: too many filenames\n");
    // The refused name must not have been written over the end marker.
    EXPECT_EQ(over.table->entry[tools::end_marker_entry].name[0], '\0');
}

// Names that begin alike are still different names, in whatever order
// they come and however their lookups meet in the table.
TEST(scan_filenames, names_that_are_prefixes_of_others_stay_apart) {
    std::string source;
    // These five lengths come out of order, so an entry's index differs from its length: "pp" is
    // entry 2 and "ppppp" entry 3.
    for (std::size_t len : {1u, 3u, 2u, 5u, 4u}) source += "lbstk5(\"" + std::string(len, 'p') + "\",0)";
    for (std::size_t len = 6; len <= 1000; ++len) source += "lbstk5(\"" + std::string(len, 'p') + "\",0)";
    source += "\nlbstk5(\"pp\",0) lbstk5(\"ppppp\",0)";
    run_result r = run(source);
    ASSERT_EQ(r.scan, 0);
    EXPECT_EQ(r.table->used, 1000u);
    EXPECT_EQ(name_of(r.table->entry[2]), "pp");
    // Looks at the last line only. With sizes of 0 the starts are 1000 apart, so "pp" is at 2000
    // (0x07D0) and "ppppp" at 3000 (0x0BB8); a mix-up with a longer or shorter name would show
    // another start.
    EXPECT_EQ(r.text.substr(r.text.find('\n')), "\nDB(0x00,0x00,0x07,0xD0) DB(0x00,0x00,0x0B,0xB8)");
}

// With the table full of longer names that begin with it, a name is still
// not found: a match needs the closing quote at the name's length.
TEST(filename_table, finds_no_longer_name_for_its_prefix) {
    auto table = std::make_unique<FilenameTable>();
    for (char c = 'a'; c <= 'z'; ++c) {
        tools::init_filename_table(*table);
        // Fills every entry before the end marker, so a lookup finds no free entry at which it
        // could stop early.
        for (std::size_t i = 0; i < tools::end_marker_entry; ++i) {
            std::string name = c + std::to_string(i);
            ASSERT_NE(tools::add_filename(*table, name.data(), name.size()), nullptr);
        }
        // A full table answers null for a new name. "x" is new for every letter, as each stored
        // name has digits behind its letter.
        EXPECT_EQ(tools::add_filename(*table, "x", 1), nullptr);
        const std::string prefix(1, c);
        EXPECT_EQ(tools::find_filename(*table, prefix.data(), prefix.size()), nullptr) << c;
        const std::string known = c + std::string("105");
        // Entries are filled in order of adding, so the name with number 105 must be found at
        // index 105, at that very address.
        EXPECT_EQ(tools::find_filename(*table, known.data(), known.size()), &table->entry[105]) << c;
    }
}

TEST(scan_filenames, syntax_errors) {
    // In turn: no quote at all, no closing quote, no comma after the name, a good directive
    // followed by one without its comma, and a text that ends right after the "(". The fourth
    // shows that an earlier valid name does not save the scan.
    for (const char* source : {"lbstk5(x,1)", "lbstk5(\"x,1)", "lbstk5(\"x\" 1)", "lbstk5(\"a\",1) lbstk5(\"b\")",
                               "lbstk5("}) {
        run_result r = run(source);
        EXPECT_EQ(r.scan, 1) << source;
        EXPECT_EQ(r.err, "lbstk5: syntax error\n") << source;
    }
}

}  // namespace
