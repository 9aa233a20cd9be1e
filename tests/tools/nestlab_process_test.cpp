// nestlab as a user meets it: the frame's steps around its scan, listing
// and expansion, with exit codes, messages and files.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/mounts.h"
#include "tests/support/process.h"

namespace {

using t01test::file_exists;
using t01test::read_file;
using t01test::run_process;
using t01test::shell_program;
using t01test::write_file;

// Runs nestlab as a separate process on files in a scratch folder and judges it by exit code, both
// output streams and the files left behind. The tests pin down an order of steps: argument numbers
// are read, the output and listing names are compared with the input, the old output is deleted,
// the input is scanned for names, the listing is written, and the expansion makes the report line
// and the output. A failure at one step is therefore proved by what the later steps did not do.
// The old output placed in the folder beforehand shows whether the deletion was reached.
const std::string nestlab = NESTLAB_PATH;

// googletest builds a new fixture for each test, so no test sees another's files. The folder must
// stay declared before the three names, because members are initialized in that order and the
// names are made from it. At the start only the output file exists.
struct nestlab_run : testing::Test {
    t01test::scratch_dir dir;
    std::string in = dir.file("in.txt");
    std::string out = dir.file("out.txt");
    std::string lst = dir.file("layout.lst");

    // The arguments are taken by value because the program's path is put in front of them as the
    // first element.
    t01test::process_result run(std::vector<std::string> args) {
        args.insert(args.begin(), nestlab);
        return run_process(args);
    }
    void SetUp() override { write_file(out, "old output"); }
};

// The second run lacks an input too, yet it ends with 2 and the number message: the numbers are
// read before the missing input is noticed.
TEST_F(nestlab_run, usage_and_argument_numbers) {
    auto r = run({});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "usage>nestlab in:infile [out:outfile] [flags:#] [mul:#] [lst:debuginfo]\n");
    EXPECT_EQ(r.out, "");

    r = run({"lst:" + lst, "mul:2+x"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "getnum: error: 'x'\n");
    EXPECT_FALSE(file_exists(lst));
}

TEST_F(nestlab_run, expands_and_lists) {
    write_file(in, "lbstk0(100);\nlbstk1(0,1,1);\nL lbstk2(0,0):\n"
                   "lbstk5(\"a\",10) lbstk5(\"b\",5) lbstk5(\"a\",20);\n");
    auto r = run({"in:" + in, "out:" + out, "lst:" + lst});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    // A name's number is its start plus the size given there: "a" starts at 0 and gives 10 and 20
    // (0x0A, 0x14), "b" starts at 1000 and gives 1005, which is 0x3ED. The two empty lines are
    // what remains of the first two directives.
    EXPECT_EQ(read_file(out), "\n\nL 100:\nDB(0x00,0x00,0x00,0x0A) DB(0x00,0x00,0x03,0xED) DB(0x00,0x00,0x00,0x14);\n");
    // The repeated "a" has one entry, listed with 20 and not with its earlier, smaller size.
    EXPECT_EQ(read_file(lst), "     0 -     20 : \"a\"\n"
                              "  1000 -   1005 : \"b\"\n");
}

// The six columns of a number are a minimum, so 1000000 is printed whole and pushes the line
// wider. The size 0xGI is -1, which puts the end of "next" at 999999, below its start. No output
// is named here, and the listing is written all the same.
TEST_F(nestlab_run, listing_formats) {
    struct listing_case {
        std::string source;
        std::string listing;
    };
    const listing_case cases[] = {
        {"no names here", ""},
        {"lbstk5(\"big\",999899) lbstk5(\"next\",0xGI) lbstk5(\"\",1)",
         "     0 - 999899 : \"big\"\n"
         "1000000 - 999999 : \"next\"\n"  // start + size wraps
         "1001000 - 1001001 : \"\"\n"},
        {"lbstk5(\"with blanks and 'quotes'\",7)", "     0 -      7 : \"with blanks and 'quotes'\"\n"},
    };
    for (const listing_case& c : cases) {
        write_file(in, c.source);
        auto r = run({"in:" + in, "lst:" + lst});
        EXPECT_EQ(r.exit_code, 0) << c.source;
        // An input without names must still leave a listing file, though an empty one.
        ASSERT_TRUE(file_exists(lst)) << c.source;
        EXPECT_EQ(read_file(lst), c.listing) << c.source;
    }
}

// Bit 0 of flags asks for the line, and the second run without it prints nothing. The first two
// directives vanish together with their semicolons, so just the two values and the blank between
// them reach the output.
TEST_F(nestlab_run, report_line_on_standard_output) {
    write_file(in, "lbstk0(42);lbstk1(0,0,1);lbstk2(0,0) lbstk2(0,0)");
    auto r = run({"in:" + in, "out:" + out, "flags:1", "mul:2"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "lbstk0=42, mul=2, flags=1\n");
    EXPECT_EQ(read_file(out), "42 42");

    r = run({"in:" + in, "out:" + out, "mul:2"});
    EXPECT_EQ(r.out, "");
}

// A scan error ends with 1 before anything is listed or expanded.
TEST_F(nestlab_run, scan_errors_exit_1_without_listing_or_output) {
    struct scan_error {
        std::string source;
        const char* err;
    };
    std::string many;
    // The names must differ, since a repeated name shares one entry and would never fill the
    // table.
    for (int i = 0; i < 1024; ++i) many += "lbstk5(\"n" + std::to_string(i) + "\",0)";
    const scan_error cases[] = {
        {"lbstk5(x,1)", "lbstk5: syntax error\n"},
        {"lbstk5(\"" + std::string(1024, 'n') + "\",1)", "lbstk5: too long filename\n"},
        {many, "lbstk5: too many filenames\n"},
    };
    for (const scan_error& c : cases) {
        write_file(in, c.source);
        // The run before has deleted the file. Without a new one, the check that it is gone would
        // pass by itself.
        write_file(out, "old output");
        // With flags:1 the report line is requested, so an empty standard output really shows that
        // the expansion was not reached.
        auto r = run({"in:" + in, "out:" + out, "lst:" + lst, "flags:1"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");  // the expansion never started
        EXPECT_FALSE(file_exists(out));
        EXPECT_FALSE(file_exists(lst));
    }
}

// A directive error fails the expansion: exit 0, no output file, but the
// listing was written before.
TEST_F(nestlab_run, directive_error_exits_0_without_output) {
    // The failing directive comes after a valid name, so the listing has a line to show. Unlike a
    // malformed number, which exits with 2, this error counts as a failed pass and ends with 0.
    write_file(in, "lbstk5(\"a\",1) lbstk1(1,1,1);");
    auto r = run({"in:" + in, "out:" + out, "lst:" + lst});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "nestlab: error: stkp[1] != 0\n");
    EXPECT_FALSE(file_exists(out));
    EXPECT_EQ(read_file(lst), "     0 -      1 : \"a\"\n");

    write_file(out, "old output");
    r = run({"in:" + in, "out:" + out, "flags:2"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(out), "old output");
}

TEST_F(nestlab_run, malformed_number_in_directive_exits_2_without_output) {
    // Only the first 16 characters of the message are compared, up to the opening quote, because
    // the character named differs from source to source.
    for (const char* source : {"lbstk3(1);lbstk4(1 1)", "lbstk5(\"a\",0x1)", "lbstk0(x);"}) {
        write_file(in, source);
        write_file(out, "old output");
        auto r = run({"in:" + in, "out:" + out});
        EXPECT_EQ(r.exit_code, 2) << source;
        EXPECT_EQ(r.err.substr(0, 16), "getnum: error: '") << source;
        EXPECT_FALSE(file_exists(out)) << source;
    }
}

TEST_F(nestlab_run, listing_that_cannot_be_created_exits_1) {
    write_file(in, "lbstk5(\"a\",1)");
    std::string bad = dir.file("no/folder/x.lst");
    auto r = run({"in:" + in, "out:" + out, "lst:" + bad, "flags:1"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "fopen error: '" + bad + "'\n");
    EXPECT_EQ(r.out, "");  // before the expansion
    // The old output is gone although nothing replaced it: the deletion comes before the listing
    // is opened.
    EXPECT_FALSE(file_exists(out));
}

// The output and the listing are checked against the input before the old
// output is deleted or the listing written.
TEST_F(nestlab_run, output_or_listing_that_is_the_input_is_refused) {
    const std::string source = "lbstk5(\"a\",1)";
    write_file(in, source);
    const std::string link = dir.file("link.txt");
    ASSERT_EQ(symlink(in.c_str(), link.c_str()), 0);
    // The named member is the path as it was typed, not the file it resolves to; the message must
    // repeat it in that form, also for the link and the "/./" path.
    const struct {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"out:" + in}, in},
        {{"out:" + out, "lst:" + in}, in},
        {{"out:" + out, "lst:" + link}, link},
        {{"out:" + dir.path + "/./in.txt", "lst:" + lst}, dir.path + "/./in.txt"},
    };
    for (const auto& c : cases) {
        // These flags would let the old output be deleted, so finding it whole below proves that
        // the refusal came first.
        std::vector<std::string> args{"in:" + in, "flags:1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = run(args);
        EXPECT_EQ(r.exit_code, 1) << c.named;
        EXPECT_EQ(r.err, "same file as infile: '" + c.named + "'\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(in), source) << c.named;
        EXPECT_EQ(read_file(out), "old output") << c.named;  // not deleted
        EXPECT_FALSE(file_exists(lst)) << c.named;
    }
}

// The output and the listing as one file, whatever names lead to it and
// whether it is there yet: the listing would be replaced by the output (or
// with flags:2 take the place of an old output that the run keeps), so the
// run is refused before either is written.
TEST_F(nestlab_run, output_that_is_the_listing_is_refused) {
    write_file(in, "lbstk5(\"a\",1)");
    const std::string link = dir.file("link.lst"), fresh = dir.file("new.txt");
    ASSERT_EQ(symlink(out.c_str(), link.c_str()), 0);
    const struct {
        std::string out, lst;
    } cases[] = {
        {out, out},
        {out, link},
        {link, out},
        {fresh, fresh},
        {fresh, dir.path + "/./new.txt"},
    };
    for (const auto& c : cases) {
        for (const char* flags : {"flags:1", "flags:3"}) {
            auto r = run({"in:" + in, "out:" + c.out, "lst:" + c.lst, flags});
            EXPECT_EQ(r.exit_code, 1) << c.out << " " << c.lst;
            EXPECT_EQ(r.err, "same file as listfile: '" + c.out + "'\n");
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(read_file(out), "old output") << c.out;
            EXPECT_FALSE(file_exists(fresh)) << c.out;
        }
    }
}

// With flags bit 1 the source is expanded in place, its listing and report
// line as in any run; a listing that is the source is refused still.
TEST_F(nestlab_run, source_is_expanded_in_place_with_flags_bit_1) {
    const std::string source = "lbstk0(7);lbstk1(0,1,1);x lbstk2(0,0) lbstk5(\"a\",16)\n";
    write_file(in, source);
    auto r = run({"in:" + in, "out:" + in, "lst:" + lst, "flags:3"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "lbstk0=7, mul=1, flags=3\n");
    EXPECT_EQ(read_file(in), "x 7 DB(0x00,0x00,0x00,0x10)\n");
    EXPECT_EQ(read_file(lst), "     0 -     16 : \"a\"\n");

    write_file(in, source);
    r = run({"in:" + in, "out:" + in, "lst:" + in, "flags:3"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "same file as infile: '" + in + "'\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(in), source);
}

// Under a file-size limit the listing and the output fail with a message,
// not SIGXFSZ, and leave no cut file.
TEST_F(nestlab_run, file_size_limit_leaves_no_cut_listing_or_output) {
    std::string names;
    for (int i = 0; i < 500; ++i) names += "lbstk5(\"name" + std::to_string(i) + "\",0)\n";  // 14 KB listed
    const struct {
        std::string source;
        std::string failed;  // the file whose write fails
        const char* left;    // the folder afterwards
    } cases[] = {
        {names, lst, "in.txt"},
        {std::string(20000, 'x'), out, "in.txt layout.lst"},  // an empty listing
    };
    for (const auto& c : cases) {
        write_file(in, c.source);
        auto r = run_process({"/bin/sh", "-c", "ulimit -f 8; exec \"$0\" \"$@\"", shell_program(nestlab), "in:" + in,
                              "out:" + out, "lst:" + lst});
        EXPECT_EQ(r.signal, 0) << c.failed;
        EXPECT_EQ(r.exit_code, 1) << c.failed;
        EXPECT_EQ(r.err, "fwrite error: '" + c.failed + "': File too large\n");
        EXPECT_EQ(t01test::file_names(dir.path), c.left);
    }
}

// The report line that cannot be written fails the run.
TEST_F(nestlab_run, report_line_to_a_full_device_exits_1) {
    write_file(in, "lbstk0(7);");
    auto r =
        run_process({"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full", shell_program(nestlab), "in:" + in, "flags:1"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "fwrite error: standard output: No space left on device\n");
}

TEST_F(nestlab_run, output_larger_than_its_buffer_fails_the_run) {
    // Plain text copied as it is, then data heads that pass 1 MiB: 1,040,000
    // + 400 * 23 bytes out of 1,045,614 in.
    std::string source = "lbstk5(\"n\",0);" + std::string(1040000, 'x');
    // Repeating one name keeps clear of the limit on the number of names, and the input stays
    // below 1 MiB, so the output buffer is what gives out.
    for (int i = 0; i < 400; ++i) source += "lbstk5(\"n\",0)\n";  // 14 bytes in, 23 out
    write_file(in, source);
    auto r = run({"in:" + in, "out:" + out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "too large output: over 1048576 bytes\n");
    EXPECT_FALSE(file_exists(out));
}

// The listing, the report line and the output all down one pipe through
// /dev/stdout, in the order they are made; /dev (a private copy) keeps
// its link.
TEST_F(nestlab_run, listing_report_and_output_through_dev_stdout) {
    std::string why;
    if (!t01test::enter_private_mounts(why)) GTEST_SKIP() << why;
    t01test::private_dev dev;
    ASSERT_EQ(dev.dev.error, "");
    write_file(in, "lbstk0(42);lbstk1(0,0,1);lbstk2(0,0) lbstk5(\"a\",3)");
    for (const char* flags : {"flags:1", "flags:3"}) {
        auto r = run({"in:" + in, "out:/dev/stdout", "lst:/dev/stdout", flags});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, std::string("     0 -      3 : \"a\"\nlbstk0=42, mul=1, flags=") + (flags + 6) +
                             "\n42 DB(0x00,0x00,0x00,0x03)")
            << flags;
        struct stat st;
        ASSERT_EQ(lstat("/dev/stdout", &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
}

// On a file system with no inode to spare an old output kept by flags:2,
// and an old listing, stay whole: no temporary file can be made beside
// them.
TEST_F(nestlab_run, no_free_inode_keeps_the_old_output_and_listing) {
    std::string why;
    if (!t01test::enter_private_mounts(why)) GTEST_SKIP() << why;
    write_file(in, "lbstk5(\"a\",3)");
    const std::string full = dir.file("full");
    ASSERT_EQ(mkdir(full.c_str(), 0755), 0);
    t01test::scoped_mount tmpfs("tmpfs", "", full, "nr_inodes=3,size=1m");  // the folder and two files
    ASSERT_EQ(tmpfs.error, "");
    const std::string old_out(30000, 'o'), old_lst(20000, 'l');
    write_file(full + "/out.txt", old_out);
    write_file(full + "/x.lst", old_lst);
    const struct {
        std::vector<std::string> args;
        std::string refused;
    } cases[] = {
        {{"out:" + full + "/out.txt", "flags:2"}, full + "/out.txt"},
        {{"out:" + out, "lst:" + full + "/x.lst"}, full + "/x.lst"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"in:" + in};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = run(args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "fopen error: '" + c.refused + "'\n");
        EXPECT_EQ(read_file(full + "/out.txt"), old_out);
        EXPECT_EQ(read_file(full + "/x.lst"), old_lst);
        EXPECT_EQ(t01test::file_names(full), "out.txt x.lst");
    }
}

}  // namespace
