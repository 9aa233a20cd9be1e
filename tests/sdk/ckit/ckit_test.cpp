// Applications written in C with the kit, built by the build with t01cc
// through the kit's CMake package, run under t01run as a user runs them:
// argv under the default option table and under an application's own,
// the library's functions, the calling convention of every wrapper, a
// missing symbol named by t01cc, an output that is an input refused by
// t01cc, and the viewer example in a tmux pane.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/emulator.h"
#include "tests/support/process.h"
#include "tests/support/tmux_pane.h"
#include "tests/support/wait.h"

namespace {

using namespace std::chrono_literals;

std::string app(const std::string& name) { return std::string(APPS) + "/" + name + ".t01"; }

t01test::process_result run_app(const std::string& name, std::vector<std::string> args,
                                const t01test::process_options& options = {}) {
    args.insert(args.begin(), {T01RUN, app(name)});
    return t01test::run_process(args, options);
}

TEST(CKit, ArgvUnderTheDefaultTable) {
    const std::string name = "ckit_args_default.t01";
    const struct {
        std::vector<std::string> args;
        std::string out;
        int status;
    } cases[] = {
        {{}, "[" + name + "]\n", 1},
        // name:value, an empty argument, the runtime's own and one that
        // begins with ':' never reach argv; "a::b" stays as typed.
        {{"a", "b c", "a::b", "k:v", "", "-t01run-lc", ":x", "-x"}, "[" + name + "]\n[a]\n[b c]\n[a::b]\n[-x]\n", 5},
        {{"a", "-usage"}, "usage>" + name + "   - legacy-mode -\n", 0},
    };
    for (const auto& c : cases) {
        auto run = run_app("ckit_args_default", c.args);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.exit_code, c.status) << run.out;
    }
}

TEST(CKit, AnOwnTableIsDefinedBeforeTheCommandLineIsRead) {
    t01test::scratch_dir dir;
    const std::string in = dir.file("in.txt");
    t01test::write_file(in, "first line\n");
    const std::string name = "ckit_args_table.t01";
    const std::string usage = "usage>" + name +
                              " [in:]input-file [[n:]n=count] [v (verbose)]\n"
                              "         [[t:]=text] [[t:]=text]... w:=word [files:] [files:]...\n";
    const struct {
        std::vector<std::string> args;
        std::string out;
        int status;
    } cases[] = {
        // Bare arguments fill the entries from 0 on: the repeatable t takes
        // them once in, n and v are given; argv holds every copied one.
        {{"in:" + in, "n:2k+1", "v", "t:x", "t:y", "w:hello", "extra", "more"},
         "in: first line\nn: 1 2049\nv: 1\nt: x y extra more\nw: 5 hello\nargv: " + name + " v extra more\n", 0},
        {{in, "w:a"}, "in: first line\nn: 0 -7\nv: 0\nt:\nw: 1 a\nargv: " + name + " " + in + "\n", 0},
        {{"in:" + in}, usage, 1},                  // w is required
        {{"in:" + in, "w:a", "-usage"}, usage, 0},
    };
    for (const auto& c : cases) {
        auto run = run_app("ckit_args_table", c.args);
        EXPECT_EQ(run.out, c.out) << c.args.back();
        EXPECT_EQ(run.exit_code, c.status) << c.args.back();
    }
}

// Every form a query takes by the entry's flags; a repeatable entry's k-th
// argument, and what is there when it is not.
TEST(CKit, QueriesByTheEntrysFlags) {
    t01test::scratch_dir dir;
    t01test::write_file(dir.file("f1"), "one\n");
    t01test::write_file(dir.file("g1"), "two\n");
    t01test::write_file(dir.file("g2"), "three\n");
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"n:1", "n:2k", "s", "s:x", "f:f1", "g:g1", "g:g2", "t:a", "t:b", "p:pp", "bare", "sp ace"},
         "n: 1/1 1/2048 0/-1\ns: 1 1 0\nf: one\ng: two\ng: three\ng: none\n"
         "c: 32 ckit_queries.t01 s bare \"sp ace\"\np: p:pp pp\nt: t:b a\n"},
        {{}, "n: 0/-1\ns: 0\nf: none\ng: none\nc: 16 ckit_queries.t01\np:  \nt:  \n"},
    };
    for (const auto& c : cases) {
        auto run = run_app("ckit_queries", c.args, {"", dir.path, 30.0});
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.exit_code, 0);
    }
}

TEST(CKit, LibraryFunctionsAndServices) {
    t01test::scratch_dir dir;
    auto run = run_app("ckit_library", {dir.file("written.txt")}, {"k\n", "", 30.0});
    EXPECT_EQ(run.out.find("FAILED"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ok key from the input\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(t01test::read_file(dir.file("written.txt")), "written\n");
}

TEST(CKit, EveryWrapperKeepsTheRegistersCRelieson) {
    auto run = run_app("ckit_registers", {"a"});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - 15), "registers kept\n") << run.out;
}

TEST(CKit, TheKitRefusesATableOrQueryItCannotWrite) {
    const struct {
        const char* app;
        const char* arg;
        const char* out;
    } cases[] = {
        {"ckit_bad_table", "", "T01_OPTIONS: entry 0: a name has 1 to 31 bytes\n"},
        {"ckit_misuse", "n", "t01_arg_number: entry 0 has another type\n"},
        {"ckit_misuse", "f", "t01_arg_file: entry 1 has another type\n"},
        {"ckit_misuse", "s", "t01_arg_switch: entry 1 has another type\n"},
        {"ckit_misuse", "o", "func6: internal error (8)\n"},
    };
    for (const auto& c : cases) {
        auto run = run_app(c.app, {c.arg});
        EXPECT_EQ(run.out, c.out) << c.app << " " << c.arg;
        EXPECT_EQ(run.exit_code, 1) << c.app << " " << c.arg;
    }
}

TEST(CKit, T01ccNamesAMissingSymbolAndLinksArchives) {
    t01test::scratch_dir dir;
    t01test::write_file(dir.file("app.c"), "int helper(void);\nint main(void) { return helper(); }\n");
    auto run = t01test::run_process({T01CC, "app.c", "-o", "app.t01"}, {"", dir.path, 60.0});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("t01pack: app.o: .text"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("undefined symbol 'helper'"), std::string::npos) << run.err;
    EXPECT_FALSE(t01test::file_exists(dir.file("app.t01")));

    // Defined in an archive of objects that t01cc -c compiled.
    t01test::write_file(dir.file("helper.c"), "int helper(void) { return 7; }\n");
    ASSERT_EQ(t01test::run_process({T01CC, "-c", "-O2", "helper.c"}, {"", dir.path, 60.0}).exit_code, 0);
    ASSERT_EQ(t01test::run_process({"/usr/bin/ar", "rcs", "libhelp.a", "helper.o"}, {"", dir.path, 60.0}).exit_code, 0);
    run = t01test::run_process({T01CC, "app.c", "-L.", "-lhelp", "-o", "app.t01"}, {"", dir.path, 60.0});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(t01test::run_process({T01RUN, dir.file("app.t01")}).exit_code, 7);

    // Two sources of one name in different folders make two objects.
    t01test::run_process({"/bin/mkdir", dir.file("a"), dir.file("b")});
    t01test::write_file(dir.file("a/x.c"), "int one(void) { return 1; }\n");
    t01test::write_file(dir.file("b/x.c"), "int one(void);\nint main(void) { return one() + 4; }\n");
    run = t01test::run_process({T01CC, "a/x.c", "b/x.c", "-o", "x.t01"}, {"", dir.path, 60.0});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(t01test::run_process({T01RUN, dir.file("x.t01")}).exit_code, 5);

    // A name that is also a pattern is the file of that name, not the files
    // it matches (here a1.c, which returns 9).
    t01test::write_file(dir.file("a[1].c"), "int main(void) { return 3; }\n");
    t01test::write_file(dir.file("a1.c"), "int main(void) { return 9; }\n");
    run = t01test::run_process({T01CC, "a[1].c", "-o", "pattern.t01"}, {"", dir.path, 60.0});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(t01test::run_process({T01RUN, dir.file("pattern.t01")}).exit_code, 3);
}

// An output that is one of the inputs, by any path or link, is refused
// before anything is compiled or written: every file stays as it was and
// none is added.
TEST(CKit, T01ccRefusesAnOutputThatIsAnInput) {
    t01test::scratch_dir dir;
    const t01test::process_options here{"", dir.path, 60.0};
    t01test::write_file(dir.file("main.c"), "int main(void) { return 3; }\n");
    t01test::write_file(dir.file("util.c"), "int helper(void) { return 4; }\n");
    t01test::write_file(dir.file("start.s"), "\t.text\nhelper2:\tret\n");
    ASSERT_EQ(t01test::run_process({T01CC, "-c", "util.c", "-o", "util.o"}, here).exit_code, 0);
    ASSERT_EQ(t01test::run_process({"/usr/bin/ar", "rcs", "libutil.a", "util.o"}, here).exit_code, 0);
    ASSERT_EQ(link(dir.file("util.c").c_str(), dir.file("hard.c").c_str()), 0);
    ASSERT_EQ(symlink("main.c", dir.file("link.c").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    t01test::write_file(dir.file("main.t01"), "");
    const std::vector<std::string> files = {"main.c", "util.c", "start.s", "util.o", "libutil.a", "main.t01"};

    const struct {
        std::vector<std::string> args;
        std::string output, input;
    } cases[] = {
        {{"main.c", "-o", "main.c"}, "main.c", "main.c"},
        {{"main.c", "util.c", "-o", "hard.c"}, "hard.c", "util.c"},  // a hard link
        {{"-O2", "link.c", "-o", dir.file("main.c")}, dir.file("main.c"), "link.c"},
        {{"main.c", "start.s", "-o", "./start.s"}, "./start.s", "start.s"},
        {{"-c", "main.c", "-o", "link.c"}, "link.c", "main.c"},  // an object over its source
        {{"-c", "util.c", "util.o", "-o", "util.o"}, "util.o", "util.o"},
        {{"main.c", "util.o", "-o", "sub/../util.o"}, "sub/../util.o", "util.o"},
        {{"main.c", "libutil.a", "-o", "libutil.a"}, "libutil.a", "libutil.a"},
        {{"main.t01"}, "main.t01", "main.t01"},  // the image's default name
    };
    std::vector<std::string> before;
    for (const std::string& f : files) before.push_back(t01test::read_file(dir.file(f)));
    const std::string names = t01test::file_names(dir.path);
    for (const auto& c : cases) {
        std::vector<std::string> argv = c.args;
        argv.insert(argv.begin(), T01CC);
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const t01test::process_result run = t01test::run_process(argv, here);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.err, "t01cc: " + c.output + ": the output would overwrite the input '" + c.input + "'\n");
        EXPECT_EQ(run.out, "");
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(t01test::read_file(dir.file(files[i])), before[i]) << files[i];
        EXPECT_EQ(t01test::file_names(dir.path), names);
    }
    // Another name is written as ever.
    ASSERT_EQ(t01test::run_process({T01CC, "main.c", "util.c", "-o", "app.t01"}, here).exit_code, 0);
    EXPECT_EQ(t01test::run_process({T01RUN, dir.file("app.t01")}).exit_code, 3);
}

// t01cc --map keeps its objects beside the image, and the gdb helper
// places all of them: a breakpoint in the second source stops there, with
// its source line.
TEST(CKit, GdbPlacesEveryObjectOfAMap) {
    if (access("/usr/bin/gdb", X_OK) != 0) GTEST_SKIP() << "gdb is not installed";
    t01test::scratch_dir dir;
    t01test::write_file(dir.file("main.c"), "int helper(int x);\nint main(int argc, char **argv) {\n"
                                            "    (void)argv;\n    return helper(argc);\n}\n");
    t01test::write_file(dir.file("util.c"), "#include \"t01.h\"\nint helper(int x) {\n"
                                            "    t01_puts(\"in helper\");\n    return x * 2;\n}\n");
    auto cc = t01test::run_process({T01CC, "-g", "-O1", "--map", "main.c", "util.c", "-o", "app.t01"},
                                   {"", dir.path, 60.0});
    ASSERT_EQ(cc.exit_code, 0) << cc.err;
    EXPECT_TRUE(t01test::file_exists(dir.file("app.t01.objects/util.o")));
    EXPECT_NE(t01test::read_file(dir.file("app.t01.map")).find("/app.t01.objects/util.o:.text helper\n"),
              std::string::npos);
    auto gdb = t01test::run_process({"/usr/bin/gdb", "-batch", "-nx", "-x", GDB_HELPER, "-ex", "t01-start", "-ex",
                                     "break helper", "-ex", "continue", "--args", T01RUN, "app.t01"},
                                    {"", dir.path, 60.0});
    EXPECT_NE(gdb.out.find("Breakpoint 3, helper (x=1) at util.c:2"), std::string::npos) << gdb.out << gdb.err;
    EXPECT_NE(gdb.out.find("t01-start: no symbols of "), std::string::npos) << gdb.out;  // the kit's members
}

// ---------------------------------------------------------------- the viewer

std::string row(const std::string& screen, int n) {
    std::size_t at = 0;
    for (int i = 0; i < n && at != std::string::npos; ++i) at = screen.find('\n', at) + 1;
    return screen.substr(at, screen.find('\n', at) - at);
}

// Alike with and without -confine (the file it shows lies in the folder it
// runs in, and is named on its command line).
TEST(CKit, TheViewerPagesThroughAFileInATerminal) {
    if (!t01test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    for (const char* options : {" ", " -confine "}) {
        SCOPED_TRACE(options);
        // An emulator passes no confinement to its guest (a confined run is refused there).
        if (options[1] != '\0' && !t01test::emulator().empty()) continue;
        t01test::Pane pane(std::string("for i in $(seq 1 60); do echo \"text of line $i\"; done > sample.txt\n") +
                           t01test::shell_program(T01RUN) + options + VIEWER_IMAGE + " sample.txt\necho $? > status\nsleep 60\n");
        ASSERT_TRUE(pane.shows("lines 1-22 of 60")) << pane.screen();
        std::string screen = pane.screen();
        EXPECT_EQ(row(screen, 0), "    1 text of line 1");
        EXPECT_EQ(row(screen, 21), "   22 text of line 22");
        EXPECT_EQ(row(screen, 22).substr(0, 11), " sample.txt");
        // The status line in white on dark blue, the line numbers dark yellow.
        const std::string colours = pane.screen(true);
        EXPECT_NE(colours.find("\x1b[97m\x1b[44m sample.txt"), std::string::npos) << colours;
        EXPECT_NE(colours.find("\x1b[33m    2 \x1b[37mtext of line 2"), std::string::npos) << colours;

        const struct {
            const char* key;
            const char* status;
            const char* first_row;
        } steps[] = {
            {"Space", "lines 23-44 of 60", "   23 text of line 23"},
            {"j", "lines 24-45 of 60", "   24 text of line 24"},
            {"G", "lines 39-60 of 60", "   39 text of line 39"},
            {"Space", "lines 39-60 of 60", "   39 text of line 39"},  // the end stays
            {"b", "lines 17-38 of 60", "   17 text of line 17"},
            {"g", "lines 1-22 of 60", "    1 text of line 1"},
            {"k", "lines 1-22 of 60", "    1 text of line 1"},      // the top stays
        };
        for (const auto& s : steps) {
            pane.tmux({"send-keys", s.key});
            ASSERT_TRUE(pane.shows(s.status)) << s.key << "\n" << pane.screen();
            EXPECT_EQ(row(pane.screen(), 0), s.first_row) << s.key;
        }
        pane.tmux({"send-keys", "q"});
        ASSERT_TRUE(t01test::wait_until([&] { return t01test::file_exists(pane.dir.file("status")); }, 10000ms));
        EXPECT_EQ(t01test::read_file(pane.dir.file("status")), "0\n");
    }
}

TEST(CKit, TheViewerWithoutATerminalWritesLines) {
    auto run = t01test::run_process({T01RUN, VIEWER_IMAGE, VIEWER_SOURCE}, {" q", "", 30.0});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    const std::string first = run.out.substr(0, run.out.find('\n'));
    EXPECT_EQ(first.substr(0, 9), "    1 /* ");
    EXPECT_EQ(first.size(), 79u);
    EXPECT_NE(run.out.find(" lines 23-44 of "), std::string::npos);
    auto usage = t01test::run_process({T01RUN, VIEWER_IMAGE});
    EXPECT_EQ(usage.out, "usage: viewer FILE\n");
    EXPECT_EQ(usage.exit_code, 2);
}

}  // namespace
