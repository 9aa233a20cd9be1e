// The command line as applications see it: guest programs with different
// option tables, run by t01run with different arguments. Each guest prints
// the command-line text in brackets, then a line per entry: the entry, the
// number of its arguments, and each argument as query 60 prints it "=" as
// query 61 prints it (see guests/probe.inc).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/runtime/guest_run.h"

namespace {

using namespace t01test;
namespace fs = std::filesystem;

struct LineCase {
    const char* guest;
    std::vector<std::string> args;
    std::string out;
    int status;
};

// Runs the guest under the name "prog", so that its name is that.
process_result run_as_prog(const std::string& guest, const std::vector<std::string>& args) {
    scratch_dir dir;
    fs::copy_file(guest_image(guest), dir.file("prog"));
    std::vector<std::string> all = {"prog"};
    all.insert(all.end(), args.begin(), args.end());
    return run_t01(all, dir.path);
}

std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) s += "[" + a.substr(0, 30) + "]";
    return s;
}

void run_cases(const std::vector<LineCase>& cases) {
    for (const LineCase& c : cases) {
        process_result r = run_as_prog(c.guest, c.args);
        EXPECT_EQ(r.out, c.out) << c.guest << " " << joined(c.args);
        EXPECT_EQ(r.exit_code, c.status) << c.guest << " " << joined(c.args);
        EXPECT_EQ(r.err, "") << c.guest << " " << joined(c.args);
    }
}

// The default table's last line: the value query on the arguments entry
// for k = 0..3 (presence:text), then the lengths of the command line as
// the value query and kt01_getcmdlin copy it.
std::string default_values(const std::string& name, const std::vector<std::string>& copied, const std::string& cmdline) {
    std::string out;
    for (std::size_t k = 0; k < 4; ++k) {
        bool present = k == 0 || k <= copied.size();
        out += " " + std::to_string(k) + ":" + (present ? "1=" : "0=") + (k == 0 ? name : present ? copied[k - 1] : "");
    }
    const std::string len = std::to_string(cmdline.size());
    return out + " cmdline:" + len + " getcmdlin:" + len + "\n";
}

const std::string example_usage = "usage>prog [in:]input-file [[out:]output-file] [v (verbose)]\n";
const std::string legacy_usage = "usage>prog   - legacy-mode -\n";

TEST(CommandLine, DefaultTable) {
    run_cases({
        {"cmdline_default", {"a", "b c", "x:y"},
         "[prog a \"b c\"]\n0:1:prog a \"b c\"=prog a \"b c\"\n1:3:prog=prog|a=a|b c=b c\n" +
             default_values("prog", {"a", "b c"}, "prog a \"b c\""), 0},
        {"cmdline_default", {}, "[prog]\n0:1:prog=prog\n1:1:prog=prog\n" + default_values("prog", {}, "prog"), 0},
        // "::" is one ':'; the runtime's options are taken out; an empty
        // argument is not copied and takes no entry.
        {"cmdline_default", {"p::q", "-t01run-lc", "", "-t01run-noadc", "a::"},
         "[prog p:q a:]\n0:1:prog p:q a:=prog p:q a:\n1:3:prog=prog|p::q=p::q|a::=a::\n" +
             default_values("prog", {"p::q", "a::"}, "prog p:q a:"), 0},
        // A single ':' keeps an argument out; ":x" names entry 0, whose name is empty.
        {"cmdline_default", {":x", "a:::b", "a"},
         "[prog a]\n0:1:prog a=prog a\n1:2:prog=prog|a=a\n" + default_values("prog", {"a"}, "prog a"), 0},
        {"cmdline_default", {"a", "-usage"}, legacy_usage, 0},
    });
}

TEST(CommandLine, ExampleTable) {
    run_cases({
        {"cmdline_example", {"a.txt"}, "defined\n[prog a.txt]\n0:1:a.txt=a.txt\n1:0:\n2:0:\n", 0},
        {"cmdline_example", {"in:x y.txt", "b.txt", "v"},
         "defined\n[prog b.txt v]\n0:1:in:x y.txt=x y.txt\n1:1:b.txt=b.txt\n2:1:v=v\n", 0},
        // Positional arguments fill the entries in order, the switch too.
        {"cmdline_example", {"a", "b", "c"}, "defined\n[prog a b c]\n0:1:a=a\n1:1:b=b\n2:1:c=c\n", 0},
        // A switch takes name:value too; two arguments of one entry.
        {"cmdline_example", {"v:on", "out:o", "in:i", "out:p"},
         "defined\n[prog]\n0:1:in:i=i\n1:2:out:o=o\n2:1:v:on=on\n", 0},
        {"cmdline_example", {}, example_usage, 1},        // in is required
        {"cmdline_example", {"out:o", "v"}, example_usage, 1},
        {"cmdline_example", {"-usage", "a"}, example_usage, 0},
        {"cmdline_example", {"-t01run-lc", "a"}, "defined\n[prog a]\n0:1:a=a\n1:0:\n2:0:\n", 0},
    });
}

TEST(CommandLine, OtherTables) {
    const std::string nopos_usage = "usage>prog [in:input-file] [n:count] [t:text] [t:text]...\n";
    const std::string repeat_usage =
        "usage>prog mode:mode-name\n         [[in:]input-file] [[in:]input-file]... out:output-file\n";
    run_cases({
        // No entries: nothing is matched and the runtime options are
        // arguments like any other.
        {"cmdline_empty", {"-t01run-lc", "a", "-usage", ":x"}, "[prog -t01run-lc a -usage]\n", 0},
        {"cmdline_usage_empty", {"a"}, legacy_usage, 1},
        {"cmdline_usage_default", {}, legacy_usage, 1},
        // No positional entries; a number, texts copied with it as the limit.
        {"cmdline_nopos", {"a", "in:f", "t:x", "t:y", "n:0x20"},
         "[prog a]\n0:1:in:f=f\n1:1:n:0x20=0x20\n2:2:t:x=x|t:y=y\n"
         "n=32 given=1 t:1=x t:1=y counted:1\n", 0},
        {"cmdline_nopos", {}, "[prog]\n0:0:\n1:0:\n2:0:\nn=64 given=0 t:0= t:0= counted:99\n", 0},
        {"cmdline_nopos", {"t:abcd", "n:5"},
         "[prog]\n0:0:\n1:1:n:5=5\n2:1:t:abcd=abcd\nn=5 given=1 t:1=abcd t:0= counted:4\n", 0},
        {"cmdline_nopos", {"t:abcd", "n:2+2"},
         "[prog]\n0:0:\n1:1:n:2+2=2+2\n2:1:t:abcd=abcd\nn=4 given=1\nToo long Command line (\"abcd\" max:4)\n", 1},
        {"cmdline_nopos", {"t:" + std::string(48, 'x'), "n:48"},
         "[prog]\n0:0:\n1:1:n:48=48\n2:1:t:" + std::string(48, 'x') + "=" + std::string(48, 'x') +
             "\nn=48 given=1\nToo long Command line (max:48)\n", 1},
        // An invalid number; with no text the copy looks at no limit.
        {"cmdline_nopos", {"n:x"}, "[prog]\n0:0:\n1:1:n:x=x\n2:0:\nn=-2147483647 given=1 t:0= t:0= counted:99\n", 0},
        {"cmdline_nopos", {"n:x", "t:a"}, "[prog]\n0:0:\n1:1:n:x=x\n2:1:t:a=a\nn=-2147483647 given=1\n"
                                          "Too long Command line (\"a\" max:-2147483647)\n", 1},
        {"cmdline_nopos", {"-usage"}, nopos_usage, 0},
        // A repeatable entry keeps taking the positional arguments.
        {"cmdline_repeat", {"mode:fast", "a", "b", "out:o.txt"},
         "[prog a b]\n0:1:mode:fast=fast\n1:2:a=a|b=b\n2:1:out:o.txt=o.txt\n", 0},
        {"cmdline_repeat", {"mode:fast", "a", "b"}, repeat_usage, 1},
        {"cmdline_usage_repeat", {"mode:m", "out:o"}, repeat_usage, 1},
        {"cmdline_badusage", {"a"}, "[prog a]\n", 0},
        {"cmdline_badusage", {"-usage"}, "usage>prog [xafunc06_putusage_sub: error\nc=0xffffff80\n", 1},
        // A definition after the table was fixed prints the usage text,
        // changes nothing and reads nothing behind its marker: the caller's
        // code goes on right behind it.
        {"cmdline_twice", {"a"},
         "[prog a]\n" + legacy_usage + "defined\n[prog a]\n0:1:prog a=prog a\n1:2:prog=prog|a=a\n", 0},
        {"cmdline_usage_marker", {"a.txt"}, "defined\n" + example_usage, 2},
    });
}

TEST(CommandLine, NameOfTheApplication) {
    scratch_dir dir;
    fs::create_directory(dir.file("d"));
    fs::copy_file(guest_image("cmdline_default"), dir.file("d/sub\\app"));
    process_result r = run_t01({"d/sub\\app", "x"}, dir.path);
    EXPECT_EQ(r.out, "[app x]\n0:1:app x=app x\n1:2:app=app|x=x\n" + default_values("app", {"x"}, "app x"));
    EXPECT_EQ(r.exit_code, 0);
}

TEST(CommandLine, LimitsOfTheRecords) {
    // 254 arguments fit the argument map, 255 do not.
    std::vector<std::string> args(254, "a");
    process_result fits = run_as_prog("cmdline_default", args);
    EXPECT_EQ(fits.exit_code, 0);
    EXPECT_NE(fits.out.find("\n1:255:prog=prog|a=a|"), std::string::npos);
    args.push_back("a");
    process_result over = run_as_prog("cmdline_default", args);
    EXPECT_EQ(over.out, "cmdlin_parse: more than 254 arguments\n");
    EXPECT_EQ(over.exit_code, 1);

    // "prog " and the copy: 65535 characters fit, one more does not; the
    // quotes of an argument with a space count.
    const std::string fill(65530, 'x');
    process_result longest = run_as_prog("cmdline_default", {fill});
    EXPECT_EQ(longest.exit_code, 0);
    EXPECT_TRUE(longest.out.starts_with("[prog " + fill + "]\n"));
    const std::vector<std::string> too_long[] = {
        {fill + "x"},
        {fill.substr(2) + " "},  // quoted
        {fill.substr(1), "a"},
    };
    for (const std::vector<std::string>& line : too_long) {
        process_result r = run_as_prog("cmdline_default", line);
        EXPECT_EQ(r.out.substr(0, 80), "cmdlin_parse: command line over 65535 characters\n") << line.size();
        EXPECT_EQ(r.exit_code, 1);
    }
}

// Definitions and queries written as bare streams (the image's own call),
// run without arguments: the application's name is s.t01.
TEST(CommandLine, DefinitionAndQueryReports) {
    const stream_case cases[] = {
        {"8 6 5 0 8 7", "func6: internal error (3)\n", 1},
        {"8 6 5 0 5", "func6: internal error (6)\n", 1},
        {"8 6 5 0 8 6", "func6: internal error (5)\n", 1},
        {"8 6 5 0 8 8 5", "func6: internal error (7)\n", 1},
        {"8 6 5 0 9 0", "func6: internal error (4)\ni=4 j=0\n", 1},
        {"8 6 5 0 8 8 9 c", "func6: internal error (4)\ni=7 j=1\n", 1},
        // 65 "in" entries.
        {"8 6 5 0 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8"
         " 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8",
         "func6: internal error (2)\n", 1},
        {"8 6 5 0 0 9 f", "func6: option name over 31 bytes\n", 1},
        {"8 6 5 0 0 0 7 8 2 c 4 0", "func6: usage text over 63 bytes\n", 1},  // name x, 64 bytes
        // An entry x of type 5 (optional), then the value query on it.
        {"3 8 6 5 0 1 0 5 7 8 0 4 8 6 0", "func6: internal error (0)\n", 1},
        {"8 6 b c 2", "func6: internal error (9)\n", 1},
        {"8 6 b d 7 4 f f f f f f f e", "func6: internal error (9)\n", 1},  // entry -2
        {"8 6 8 2", "func6: internal error (8)\n", 1},
        {"8 6 b e 9 0 0", "func6: count of an entry outside the table (16)\n", 1},
        {"8 6 b e 7 4 f f f f f f f e 0", "func6: count of an entry outside the table (-2)\n", 1},
        {"8 6 0 1", "func6: mode != 2/3\n", 1},
        {"8 6 0 3 2 0", "Too long Command line (\"s.t01\" max:2)\n", 1},
        {"8 6 b f", "usage>s.t01   - legacy-mode -\n", 1},
        {"f e f f f f f f 1 0 4", "kt01_getcmdlin: mode!=2_ or 3_\n", 1},
        {"f e f f f f f f 1 0 3 5 2", "kt01_getcmdlin: mode!=3_1", 1},
        {"f e f f f f f f 1 0 2 2 0 0", "Too long Command line (max:2)\n", 1},  // legacy: the rule gives 1
        {"f e f f f f f f 1 0 3 5 1 5 0", "Too long Command line (max:5)\n", 1},
    };
    expect_stream_runs(cases);
    // 64 entries fit: the table is complete, and its required entries
    // have no argument.
    std::string digits = "8 6 5 0";
    for (int i = 0; i < 64; ++i) digits += " 8 8";
    scratch_dir dir;
    write_file(dir.file("s.t01"), stream_image(digits + " 4"));
    process_result r = run_t01({"s.t01"}, dir.path);
    std::string forms;
    for (int i = 0; i < 64; ++i) forms += " [in:]input-file";  // all positional
    EXPECT_EQ(r.out, "usage>s.t01" + forms + "\n");
    EXPECT_EQ(r.exit_code, 1);
}

}  // namespace
