// The C library of applications: programs of plain C built with the kit
// and natively (gcc -m32 and glibc) give the same output and status; what
// the runtime's services cannot do fails with its errno; the buffer of
// standard output and the kit's own text keep their order; colours are
// reset at the end on a terminal, and a terminal is read in its own mode,
// in a tmux pane.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/tmux_pane.h"

namespace {

using namespace t01test;

std::string app(const std::string& name) { return std::string(APPS) + "/" + name + ".t01"; }

// The program of `source` built natively into `dir`.
std::string native_build(const scratch_dir& dir, const std::string& source) {
    const std::string exe = dir.file(source + ".native");
    auto cc = run_process({NATIVE_CC, "-m32", "-O2", std::string(SOURCES) + "/" + source, "-o", exe, "-lm"},
                          {"", "", 120.0});
    EXPECT_EQ(cc.exit_code, 0) << cc.err;
    return exe;
}

TEST(LibC, OrdinaryCRunsAsItsNativeBuildDoes) {
    scratch_dir dir;
    const std::string native = native_build(dir, "libc_features.c");
    auto expected = run_process({native, "native.txt"}, {"", dir.path, 30.0});
    ASSERT_EQ(expected.exit_code, 7) << expected.out;
    for (const char* image : {"ckit_libc_features", "ckit_libc_features_O0"}) {
        auto run = run_process({T01RUN, app(image), "kit.txt"}, {"", dir.path, 30.0});
        EXPECT_EQ(run.out, expected.out) << image;
        EXPECT_EQ(run.err, expected.err) << image;
        EXPECT_EQ(run.exit_code, expected.exit_code) << image;
        EXPECT_EQ(read_file(dir.file("kit.txt")), read_file(dir.file("native.txt"))) << image;
    }
}

TEST(LibC, StandardStreamsAsInTheNativeBuild) {
    scratch_dir dir;
    const std::string native = native_build(dir, "libc_streams.c");
    const struct {
        const char* scenario;
        std::string input;
    } cases[] = {
        {"stdin", "x  a line\n 12 -34 and the rest\n"},
        {"stdin", "yz"},  // the input ends inside the line
        {"exit", ""},
        {"_exit", ""},
    };
    for (const auto& c : cases) {
        auto expected = run_process({native, c.scenario}, {c.input, "", 30.0});
        auto run = run_process({T01RUN, app("ckit_libc_streams"), c.scenario}, {c.input, "", 30.0});
        EXPECT_EQ(run.out, expected.out) << c.scenario;
        EXPECT_EQ(run.exit_code, expected.exit_code) << c.scenario;
    }
    // Standard output into a pipe is written in blocks, standard error at
    // once: both into one pipe, standard error's line comes first.
    const std::string both = "exec \"$0\" \"$@\" 2>&1";
    auto expected = run_process({"/bin/sh", "-c", both, native, "stderr"});
    auto run = run_process({"/bin/sh", "-c", both, shell_program(T01RUN), app("ckit_libc_streams"), "stderr"});
    EXPECT_EQ(expected.out, "to stderr\nline one\nline two\n");
    EXPECT_EQ(run.out, expected.out);
}

TEST(LibC, EveryTableOfConstructorsAndDestructorsRunsInItsOrder) {
    auto run = run_process({T01RUN, app("ckit_libc_tables")});
    EXPECT_EQ(run.out,
              "preinit_array\nctors entry 2\nctors entry 1\ninit_array\nmain\n"
              "fini_array\ndtors entry 1\ndtors entry 2\n");
    EXPECT_EQ(run.exit_code, 0);
}

TEST(LibC, TheKitsTextComesAfterWhatPrintfBuffered) {
    auto run = run_process({T01RUN, app("ckit_libc_kit"), "order"});
    EXPECT_EQ(run.out, "printf t01_puts\nprintf again\nt01_print\n");
}

TEST(LibC, WhatTheRuntimeCannotDoFailsWithItsErrno) {
    auto run = run_process({T01RUN, app("ckit_libc_kit"), "errors"}, {"", SOURCES, 30.0});
    EXPECT_EQ(run.out,
              "fopen(\"libc_kit.c\", \"r+\") != NULL = 0 EINVAL\n"
              "fopen(\".\", \"r\") != NULL = 0 EISDIR\n"
              "fopen(\"missing/file\", \"w\") != NULL = 0 ENOENT\n"
              "open(\"x\", O_WRONLY | O_CREAT | O_EXCL) = -1 EINVAL\n"
              "remove(\"libc_kit.c\") = -1 ENOSYS\n"
              "rename(\"a\", \"b\") = -1 ENOSYS\n"
              "lseek(0, 0, SEEK_SET) = -1 ESPIPE\n"
              "write(9, \"x\", 1) = -1 EBADF\n"
              "read(3, 0, 0) = -1 EBADF\n"
              "isatty(1) = 0 ENOTTY\n"
              "sbrk(-4096) == (void *)-1 = 1 ENOMEM\n"
              "getpid() = 1 0\n"
              "kill(77, SIGTERM) = -1 ESRCH\n"
              "fork() = -1 ENOSYS\n"
              "60 opened, then EMFILE\n");
    EXPECT_EQ(run.err, "stdout closed: EBADF\n");
    EXPECT_EQ(run.exit_code, 0);
}

TEST(LibC, AbortEndsTheRunWithTheStatusOfSigabrt) {
    auto run = run_process({T01RUN, app("ckit_libc_kit"), "abort"});
    EXPECT_EQ(run.exit_code, 128 + 6);
    EXPECT_EQ(run.err, "aborting\n");
    EXPECT_EQ(run.out, "");
}

TEST(LibC, ColoursAreResetAtTheEndOnATerminalOnly) {
    // Into a pipe the colours write nothing, and neither does the end.
    EXPECT_EQ(run_process({T01RUN, app("ckit_libc_kit"), "colors"}).out, "red on blue\n");
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    Pane pane(shell_program(T01RUN) + " " + app("ckit_libc_kit") + " colors\necho after\nsleep 60\n");
    ASSERT_TRUE(pane.shows("after")) << pane.screen();
    const std::string screen = pane.screen(true);
    const std::size_t red = screen.find("\x1b[91m\x1b[44mred on blue");
    ASSERT_NE(red, std::string::npos) << screen;
    // Between the line and the shell's "after" the terminal's own colours
    // come back.
    const std::string between = screen.substr(red, screen.find("after") - red);
    EXPECT_NE(between.find("\x1b[39m\x1b[49m"), std::string::npos) << screen;
}

TEST(LibC, ATerminalIsReadInItsOwnModeAfterAKey) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    Pane pane(shell_program(T01RUN) + " " + app("ckit_libc_kit") + " terminal\necho status $?\nsleep 60\n");
    ASSERT_TRUE(pane.shows("press a key:")) << pane.screen();
    pane.tmux({"send-keys", "k"});
    ASSERT_TRUE(pane.shows("now a line:")) << pane.screen();
    // Echoed as typed, with the line's editing: the backspace takes the x.
    pane.tmux({"send-keys", "hello wx", "BSpace", "orld", "Enter"});
    ASSERT_TRUE(pane.shows("status 0")) << pane.screen();
    const std::string screen = pane.screen();
    EXPECT_NE(screen.find("press a key: key k, now a line: hello world\nread [hello world]\n"), std::string::npos)
        << screen;
}

// The example of an ordinary command-line program against the host's
// `cat -n`: the same lines, a missing file reported and skipped, status 1.
TEST(LibC, TheNumberedExampleWritesWhatCatNDoes) {
    scratch_dir dir;
    write_file(dir.file("a.txt"), "first\n\nthird line\n");
    write_file(dir.file("b.txt"), std::string("caf\xc3\xa9 \x01\x7f\tend without a newline"));
    const std::vector<std::string> files = {"a.txt", "missing.txt", "b.txt", "a.txt"};
    std::vector<std::string> ours = {T01RUN, NUMBERED_IMAGE}, host = {"/bin/cat", "-n"};
    ours.insert(ours.end(), files.begin(), files.end());
    host.insert(host.end(), files.begin(), files.end());
    auto run = run_process(ours, {"", dir.path, 30.0});
    auto expected = run_process(host, {"", dir.path, 30.0});
    EXPECT_EQ(run.out, expected.out);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(expected.exit_code, 1);
    EXPECT_EQ(run.err, "numbered: missing.txt: No such file or directory\n");
    // Standard input, when no file is named.
    auto piped = run_process({T01RUN, NUMBERED_IMAGE}, {"one\ntwo\n", "", 30.0});
    EXPECT_EQ(piped.out, "     1\tone\n     2\ttwo\n");
    EXPECT_EQ(piped.exit_code, 0);
}

}  // namespace
