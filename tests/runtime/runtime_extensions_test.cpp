// The runtime extensions end to end: the extensions guest
// (guests/extensions.s) under t01run with pipes, under a memory limit, and
// in a tmux pane.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/runtime/guest_run.h"
#include "tests/support/tmux_pane.h"

namespace {

using namespace t01test;

TEST(RuntimeExtensions, WhatEachAnswersWithoutATerminal) {
    process_result r = run_t01({guest_image("extensions")});
    EXPECT_EQ(r.out,
              "query 511 0 0\n"
              "isatty 0 0 0 0\n"
              "size 80 24\n"
              "alloc 1 0\n"
              "clock 1 1 1 -1 -1\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
}

TEST(RuntimeExtensions, WhatEachAnswersInATerminal) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    Pane pane(t01run_path + " " + guest_image("extensions") + " > out.txt\necho $? > status\nsleep 60\n", 100, 30);
    ASSERT_TRUE(pane.wrote("status")) << pane.screen();
    // Standard output goes to the file: streams 0 and 2 are the terminal.
    const std::string out = read_file(pane.dir.file("out.txt"));
    EXPECT_NE(out.find("isatty 1 0 1 0\nsize 80 24\n"), std::string::npos) << out;

    Pane shown(t01run_path + " " + guest_image("extensions") + "\nsleep 60\n", 100, 30);
    EXPECT_TRUE(shown.shows("isatty 1 1 1 0")) << shown.screen();
    EXPECT_TRUE(shown.shows("size 100 30")) << shown.screen();
}

TEST(RuntimeExtensions, WriteSendsEveryByteToItsStreamInOrder) {
    process_result r = run_t01({guest_image("extensions_write")});
    // The bytes above 127 arrive as they are; func5's text and the
    // extension's bytes keep their order; the last byte, "d", ends no
    // line, so the end adds the newline.
    EXPECT_EQ(r.out, "caf\xc3\xa9 [6 5] ABC\n-6 -7 0 end\n");
    EXPECT_EQ(r.err, "err\xff\n");
    EXPECT_EQ(r.exit_code, 0);

    // Bytes on standard error leave the console's last character alone.
    process_result e = run_t01({guest_image("extensions_write_err")});
    EXPECT_EQ(e.out, "out\n");
    EXPECT_EQ(e.err, "err");
}

TEST(RuntimeExtensions, ReadTakesWhatStandardInputHas) {
    const struct {
        std::string input;
        std::string out;
    } cases[] = {
        {"hello, world\n", "hello, world\n|0 reads 6 -6 -7\n"},
        {"ab", "ab|0 reads 2 -6 -7\n"},
        {"", "|0 reads 1 -6 -7\n"},
        {std::string("\0\xff\x80z", 4), std::string("\0\xff\x80z", 4) + "|0 reads 3 -6 -7\n"},
    };
    for (const auto& c : cases) {
        process_result r = run_t01({guest_image("extensions_read")}, "", c.input);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.exit_code, 0);
    }
}

TEST(RuntimeExtensions, AllocAnswersZeroWhenThereIsNoMemory) {
    const std::string image = guest_image("extensions_alloc_big");
    EXPECT_EQ(run_t01({image}).out, "big 1\n");
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's t01run needs more address space than the limit leaves";
#endif
    T01_SKIP_UNDER_EMULATOR("qemu-user reserves the guest's address space at its start, more than the limit leaves");
    // 200 MB of address space for the whole process.
    process_result r = run_process({"/bin/sh", "-c", "ulimit -v 200000 && exec \"$0\" \"$1\"", t01run_path, image});
    EXPECT_EQ(r.out, "big 0\n");
    EXPECT_EQ(r.exit_code, 0);
}

// Opens that answer their failure, seeks inside files and unpacked
// content, writing and appending, every slot taken.
TEST(RuntimeExtensions, OpenAndSeekOnTheFileSlots) {
    scratch_dir dir;
    write_file(dir.file("data.txt"), "0123456789");
    write_file(dir.file("packed.cmp"), literal_container("unpacked bytes!"));
    ASSERT_EQ(mkdir(dir.file("dir").c_str(), 0755), 0);
    process_result r = run_t01({guest_image("extensions_files")}, dir.path, "piped");
    EXPECT_EQ(r.out,
              " -1 -3 -3 -10 -7\n"
              " 4 [012] 5 [56] 9 [9] 10 -7 -7\n"
              " 5 15 9 [bytes!] 100 []\n"
              " 6 1 6 -6 -6 6 -8\n"
              "-4 after 58\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(dir.file("new.txt")), "aXcdef");
}

// A read with the largest length a call can give counts the bytes there
// are, whatever memory the buffer lies in, also where the whole length is
// checked before anything is read (qemu-user): a file into the
// application's own memory and into memory it allocated, standard input
// (a pipe) into its own memory.
TEST(RuntimeExtensions, AReadOfTheLargestLengthCountsTheBytesThereAre) {
    scratch_dir dir;
    write_file(dir.file("data.txt"), "0123456789");
    process_result r = run_t01({guest_image("extensions_read_huge")}, dir.path, "piped");
    EXPECT_EQ(r.out, " 4 10 0 10 5\n");
    EXPECT_EQ(r.exit_code, 0);
}

// A read-only file system, in a mount namespace of the test's own.
TEST(RuntimeExtensions, OpenAnswersPermissionOnAReadOnlyFileSystem) {
    scratch_dir dir;
    ASSERT_EQ(mkdir(dir.file("ro").c_str(), 0755), 0);
    process_result r = run_process({"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                                    "mount -t tmpfs -o ro none ro && exec \"$0\" \"$1\"", t01run_path,
                                    guest_image("extensions_files_ro")},
                                   {"", dir.path, 30.0});
    if (r.exit_code != 0 && r.out.empty()) GTEST_SKIP() << "no mount namespace here: " << r.err;
    EXPECT_EQ(r.out, " -2\n");
}

}  // namespace
