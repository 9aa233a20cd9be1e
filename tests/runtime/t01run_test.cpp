// t01run as a user runs it: start-up and app-file lookup, the state at the
// entry, API calls from real guest code, the ends of a run, text output, and
// the console in a real terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "format/rjc.h"
#include "tests/runtime/guest_run.h"
#include "tests/runtime/runtime_test_util.h"

namespace {

using namespace t01test;
namespace fs = std::filesystem;

struct Expect {
    std::vector<std::string> args;
    const char* out;
    int status;
};

TEST(StartUp, MissingOrUnusableAppFile) {
    scratch_dir dir;
    write_file(dir.file("text.t01"), "hello\n");
    write_file(dir.file("empty.t01"), "");
    write_file(dir.file("t.t01"), "T");
    write_file(dir.file("magic1.t01"), "T\x02\x00\xc3");
    const Expect cases[] = {
        {{}, "Can't open app-file.\n", 1},
        {{"-lc"}, "Can't open app-file.\n", 1},
        {{"-x", "-noadc"}, "Can't open app-file.\n", 1},
        {{"--help", "-lc"}, "Can't open app-file.\n", 1},  // an option like any other, unless alone
        {{"nothing-here"}, "Can't open app-file.\n", 1},
        {{std::string(70000, 'a')}, "Can't open app-file.\n", 1},  // longer than the path buffer
        {{"text"}, "Not TOMBOL01 file.\n", 1},
        {{"empty.t01"}, "Not TOMBOL01 file.\n", 1},
        {{"t"}, "Not TOMBOL01 file.\n", 1},
        {{"magic1"}, "Not TOMBOL01 file.\n", 1},
    };
    const std::string usage = "usage: t01run [-lc] [-noadc] app-file [arguments for the application...]\n";
    for (const Expect& c : cases) {
        process_result r = run_t01(c.args, dir.path);
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0].substr(0, 20));
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.exit_code, c.status);
        // Only a missing app file adds how t01run is called.
        EXPECT_EQ(r.err, std::string(c.out) == "Can't open app-file.\n" ? usage : "");
    }

    // Where both streams reach one file, the message comes first.
    process_result both = run_process({"/bin/sh", "-c", "exec \"$0\" >\"$1\" 2>&1", t01run_path, dir.file("both")});
    EXPECT_EQ(both.exit_code, 1);
    EXPECT_EQ(read_file(dir.file("both")), "Can't open app-file.\n" + usage);
}

// --help, --version and --binfmt answer only as the only argument: with
// anything else each is an option like any other before the app file, and
// the application's argument behind it.
TEST(StartUp, HelpVersionAndBinfmtOnlyAlone) {
    const Expect cases[] = {
        {{"--help"}, "usage: t01run [-lc] [-noadc] app-file [arguments for the application...]\n", 0},
        {{"--version"}, "t01run ", 0},
        {{"--binfmt"}, ":t01:M:0:\\x54\\x01::", 0},
        {{"--version", "-lc"}, "Can't open app-file.\n", 1},
        {{"-lc", "--binfmt"}, "Can't open app-file.\n", 1},
        {{"--help", guest_image("cmdline_default")}, "[cmdline_default.t01]\n", 0},
        {{guest_image("cmdline_default"), "--version"}, "[cmdline_default.t01 --version]\n", 0},
        {{"-help"}, "Can't open app-file.\n", 1},
        {{"--binfmt=x"}, "Can't open app-file.\n", 1},
    };
    for (const Expect& c : cases) {
        process_result r = run_t01(c.args);
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1].substr(c.args[1].rfind('/') + 1) : ""));
        EXPECT_EQ(r.out.substr(0, std::strlen(c.out)), c.out);
        EXPECT_EQ(r.exit_code, c.status);
    }
}

TEST(StartUp, FourNamesInOrder) {
    scratch_dir dir;
    fs::create_directory(dir.file("bin"));
    fs::create_directory(dir.file("work"));
    fs::copy_file(T01RUN, dir.file("bin/t01run"));
    fs::copy_file(guest_image("ends"), dir.file("bin/beside.t01"));        // candidate 4
    fs::copy_file(guest_image("ends_no_newline"), dir.file("bin/plain"));  // candidate 3
    fs::copy_file(guest_image("ends_no_newline"), dir.file("work/both"));  // candidate 1 ...
    fs::copy_file(guest_image("ends"), dir.file("work/both.t01"));         // ... before 2
    fs::copy_file(guest_image("ends"), dir.file("work/typed.t01"));        // candidate 2
    const std::string runtime = dir.file("bin/t01run");
    struct Case {
        const char* arg;
        const char* out;
    } cases[] = {
        {"beside", "abc\n"},
        {"plain", "abc"},
        {"both", "abc"},
        {"typed", "abc\n"},
        {"typed.t01", "abc\n"},
    };
    for (const Case& c : cases) {
        process_result r = run_process({runtime, c.arg}, {.input = "", .cwd = dir.file("work")});
        EXPECT_EQ(r.out, c.out) << c.arg;
        EXPECT_EQ(r.exit_code, 0) << c.arg;
        EXPECT_EQ(r.err, "") << c.arg;
    }
}

TEST(StartUp, OptionsBeforeTheAppFileAreTakenOrIgnored) {
    process_result r = run_t01({"-x", "-lc", "-noadc", guest_image("ends"), "-lc", "more"});
    EXPECT_EQ(r.out, "abc\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
}

// The file is read only up to 0xffff0 bytes: code copied from offset 3 ends
// at code offset 0xfffed, where the loader's RET follows. The code reports
// the byte there as its status.
TEST(StartUp, LongFileIsCut) {
    std::string image = "T\x01\x04";
    const std::uint8_t code[] = {
        0x0f, 0xb6, 0x83, 0xed, 0xff, 0x0f, 0x00,  // movzbl 0xfffed(%ebx), %eax
        0x31, 0xff,                                // xor %edi, %edi
        0xff, 0x16, 0x43, 0x60,                    // call *(%esi): 4 3 6 0, exit with EAX
    };
    image.append(code, code + sizeof code);
    image.resize(0x100000, '\x90');
    scratch_dir dir;
    write_file(dir.file("long.t01"), image);
    process_result r = run_t01({dir.file("long.t01")});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exit_code, 0xc3);
    EXPECT_EQ(r.err, "");
}

// Images made by the build, cut at every length: an image that ends inside
// its header, a block or a relocation list is refused before any of its
// code runs (both write text first), and only the whole image runs.
TEST(StartUp, EveryCutOfAnImageIsRefusedBeforeItRuns) {
    const struct {
        std::string path;
        const char* out;
        int status;
    } images[] = {
        {EXAMPLE_IMAGE,
         " t01run example \nHello from i386 code running inside t01run.\nCounting: 1 2 3 4 5 6 7 8 9\n", 0},
        {guest_image("relocated"), "go\n", 9},  // data, relocations of both kinds
    };
    scratch_dir dir;
    for (const auto& image : images) {
        const std::string bytes = read_file(image.path);
        for (std::size_t n = 0; n <= bytes.size(); ++n) {
            write_file(dir.file("cut.t01"), bytes.substr(0, n));
            process_result r = run_t01({dir.file("cut.t01")});
            SCOPED_TRACE(image.path + " cut at " + std::to_string(n));
            if (n == bytes.size()) {
                EXPECT_EQ(r.out, image.out);
                EXPECT_EQ(r.exit_code, image.status);
            } else {
                EXPECT_EQ(r.out, n < 2 ? "Not TOMBOL01 file.\n" : "load_sections: image too short\n");
                EXPECT_EQ(r.exit_code, 1);
            }
            EXPECT_EQ(r.err, "");
        }
    }
}

std::string pack_file(const scratch_dir& dir, const std::string& input, const std::vector<std::string>& options) {
    std::vector<std::string> argv = {T01PACK, "--data"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {dir.file(input), "-o", dir.file("packed.t01")});
    process_result r = run_process(argv);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return dir.file("packed.t01");
}

// A container or a compact image ends where its decoded image ends: one
// that holds a cut image is refused like the cut image. A cut of the packed
// file itself does not decode.
TEST(StartUp, PackedImagesEndWithTheirDecodedImage) {
    const std::string bytes = read_file(guest_image("relocated"));
    const struct {
        std::vector<std::string> options;
        const char* cut_out;  // a cut of the packed file
    } forms[] = {
        {{"--pack", "89"}, "Not TOMBOL01 file.\n"},
        {{"--pack", "83"}, "Not TOMBOL01 file.\n"},
        {{"--compact"}, "Broken .t01 format\n"},
    };
    scratch_dir dir;
    for (const auto& form : forms) {
        SCOPED_TRACE(form.options[0] + (form.options.size() > 1 ? " " + form.options[1] : ""));
        // Inside the code block's count (the compact form needs 4 bytes
        // behind the magic), the code, its relocations, the data, the
        // data's relocations.
        for (std::size_t n : {6u, 40u, 83u, 95u, 104u}) {
            write_file(dir.file("cut.t01"), bytes.substr(0, n));
            process_result r = run_t01({pack_file(dir, "cut.t01", form.options)});
            EXPECT_EQ(r.out, "load_sections: image too short\n") << n;
            EXPECT_EQ(r.exit_code, 1) << n;
            EXPECT_EQ(r.err, "") << n;
        }
        write_file(dir.file("whole.t01"), bytes);
        const std::string packed = read_file(pack_file(dir, "whole.t01", form.options));
        EXPECT_EQ(run_t01({dir.file("packed.t01")}).exit_code, 9);
        for (std::size_t n = 3; n < packed.size(); ++n) {
            write_file(dir.file("cut.t01"), packed.substr(0, n));
            process_result r = run_t01({dir.file("cut.t01")});
            EXPECT_EQ(r.out, form.cut_out) << n;
            EXPECT_EQ(r.exit_code, 1) << n;
            EXPECT_EQ(r.err, "") << n;
        }
    }
}

// t01run started by a shell that first runs `shell_setup` on itself (a
// redirection, a limit).
process_result run_from_shell(const std::string& shell_setup, std::vector<std::string> args, const std::string& cwd) {
    std::vector<std::string> argv = {"/bin/sh", "-c", shell_setup + "; exec \"$0\" \"$@\"", t01run_path};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv, {.input = "", .cwd = cwd});
}

// A standard descriptor closed at the start would be the first file the
// application opens, and that file would receive the console text.
TEST(StartUp, ClosedStandardDescriptorsAreNotTheApplicationsFiles) {
    const struct {
        const char* redirection;
        const char* out;
    } cases[] = {
        {"exec >&-", ""},
        {"exec <&- >&- 2>&-", ""},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        std::remove(dir.file("o.txt").c_str());
        process_result r = run_from_shell(c.redirection, {guest_image("files"), "out:o.txt", "w:abc", "w:de"}, dir.path);
        EXPECT_EQ(r.exit_code, 0) << c.redirection;
        EXPECT_EQ(r.out, c.out) << c.redirection;
        EXPECT_EQ(r.err, "") << c.redirection;
        EXPECT_EQ(read_file(dir.file("o.txt")), "abcabcdede") << c.redirection;
    }
}

// A write beyond the file size limit fails and is reported, instead of
// the signal ending the run mid-write.
TEST(StartUp, AWriteBeyondTheFileSizeLimitIsReported) {
    scratch_dir dir;
    std::vector<std::string> args = {guest_image("files"), "out:o.txt"};
    for (int i = 0; i < 5; ++i) args.push_back("w:" + std::string(4000, 'q'));  // 40,000 bytes
    process_result r = run_from_shell("ulimit -f 1", args, dir.path);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.out.ends_with("File write error: (filepath)\n")) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST(Launch, StateAtTheEntry) {
    process_result r = run_t01({guest_image("entry_state")});
    EXPECT_EQ(r.exit_code, 0) << "first failed check";
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");  // the sanitizer build reports here
}

TEST(Launch, ApiCallsKeepTheCallersState) {
    process_result r = run_t01({guest_image("api_calls")});
    EXPECT_EQ(r.exit_code, 0x56) << "a check failed when below 12";
    EXPECT_EQ(r.out, "xyab\n");
    EXPECT_EQ(r.err, "");
}

TEST(Launch, ReturnFromTheEntryEndsThroughTheExitStub) {
    process_result with = run_t01({guest_image("ends")});
    EXPECT_EQ(with.out, "abc\n");
    EXPECT_EQ(with.exit_code, 0);
    EXPECT_EQ(with.err, "");
    process_result without = run_t01({guest_image("ends_no_newline")});
    EXPECT_EQ(without.out, "abc");
    EXPECT_EQ(without.exit_code, 0);
    EXPECT_EQ(without.err, "");
}

// A directive-form image around assembled code: the code block in the
// absolute form an image keeps (its near calls converted as a packer
// would), a data block, relocations of both base kinds, and no tag 4 (the
// entry is 0).
TEST(Launch, DirectiveFormWithDataAndRelocations) {
    std::string bin = read_file(std::string(GUESTS) + "/directive_code.bin");
    ASSERT_GT(bin.size(), 8u);
    std::vector<std::uint8_t> code(bin.begin(), bin.end() - 8);
    std::uint32_t r1, r2;
    std::memcpy(&r1, bin.data() + code.size(), 4);
    std::memcpy(&r2, bin.data() + code.size() + 4, 4);
    const std::int32_t len = static_cast<std::int32_t>(code.size());
    t01::rjc(code.data(), code.data() + code.size(), 0, 0, len, true);

    // fn is the last routine: "movl $7, %eax; ret" is the 6 bytes before the
    // offsets.
    const std::uint32_t fn_offset = static_cast<std::uint32_t>(code.size() - 6);
    ApiStreamWriter w;
    w.num(2);
    w.num(13).num(2).num(20).num(static_cast<std::uint32_t>(2 * code.size()));
    for (std::uint8_t b : code) w.nib(b >> 4).nib(b & 15);
    w.num(25).num(3).num(1).num(r1).num(r2 - (r1 + 4));
    const std::uint8_t data[8] = {static_cast<std::uint8_t>(fn_offset), static_cast<std::uint8_t>(fn_offset >> 8),
                                  0, 0, 42, 0, 0, 0};
    w.num(13).num(2).num(20).num(16);
    for (std::uint8_t b : data) w.nib(b >> 4).nib(b & 15);
    w.num(25).num(2).num(0).num(0);
    std::vector<std::uint8_t> body = w.done(0);
    std::string image = "T\x01";
    image.append(body.begin(), body.end());

    scratch_dir dir;
    write_file(dir.file("d.t01"), image);
    process_result r = run_t01({dir.file("d.t01")});
    EXPECT_EQ(r.exit_code, 9) << "the failing check";
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST(TextOutput, CurrentAndLegacyForms) {
    process_result r = run_t01({guest_image("text")});
    EXPECT_EQ(r.out, "abchi!xyzok\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
}

// Streams run by the image's own prefix call; a service that returns sends
// the call behind its stream, onto the loader's RET and the exit stub.
TEST(Streams, ServicesAndTheirReports) {
    const stream_case cases[] = {
        {"4 3 a a", "", 42},
        {"4 3 b d", "", 128},          // scaled: 128
        {"4 3 6 8 8", "", 2},          // the return word: the stream, code_buffer + 2
        {"4 2", "c_api: func4: error\n", 1},
        {"1", "c_api: error i=1\n", 1},
        {"8 7", "c_api: error i=7\n", 1},
        {"f e f f f f f f 5", "c_api: junk_error i=5\n", 1},
        {"5 4 0 5 2 c 6 8 c 6 9", "hi\n", 0},
        {"3 5 4 0 5 1 c 6 8 0 5 4 0 5 1 c 6 9 3", "hi\n", 0},
        {"5 4 1", "c_api: func5: error\n", 1},
        {"5 4 0 5 7 4 8 0 0 0 0 0 0 0", "c_api: func5: error\n", 1},  // negative count, no block
        {"4 3 6 b 5", "read_reg32: internal error\n", 1},
        {"4 3 6 c 3 5", "getreg32idx: internal error\n", 1},
        {"4 3 6 b 0", "getnum_api: internal error: 6...\ni=2147483632", 1},
        {"f e f f f f f f 8 c 4 c 5 1 9 a 0", "consctrl1: console size over (81,26)\n", 1},
        {"f e f f f f f f 8 c 4 c 5 1 9 9 4 c 5 0 b a 0", "", 0},  // 81x25, 80x58 pass
        {"f e f f f f f f 8 c 3 2 8 7 8 9 1 8 a 5 0", "", 0},      // no terminal: nothing
    };
    expect_stream_runs(cases);
}

TEST(Example, BannerRuns) {
    process_result r = run_t01({EXAMPLE_IMAGE});
    EXPECT_EQ(r.out,
              " t01run example \nHello from i386 code running inside t01run.\n"
              "Counting: 1 2 3 4 5 6 7 8 9\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
}

TEST(Console, RedirectedOutputHoldsOnlyTheText) {
    process_result r = run_t01({guest_image("console")});
    EXPECT_EQ(r.out, "junkXYZ[\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
}

// The console guest in an 80x25 tmux pane (in a scratch folder); the screen
// as tmux holds it. `image` may carry runtime options in front.
struct TmuxScreen {
    std::string plain;
    std::string colored;
};

TmuxScreen run_in_tmux(const std::string& image) {
    scratch_dir dir;
    const std::string socket = dir.file("tmux.sock");
    const std::string done = dir.file("done");
    write_file(dir.file("tmux.conf"), "set -g status off\n");
    std::vector<std::string> tmux = {"/usr/bin/tmux", "-S", socket, "-f", dir.file("tmux.conf")};
    auto tmux_do = [&](std::vector<std::string> args) {
        std::vector<std::string> all = tmux;
        all.insert(all.end(), args.begin(), args.end());
        return run_process(all);
    };
    // The shell stays behind the run so the pane keeps its screen as the
    // application left it.
    tmux_do({"new-session", "-d", "-x", "80", "-y", "25",
             "cd " + dir.path + " && " + t01run_path + " " + image + "; touch " + done + "; sleep 60"});
    for (int i = 0; i < 500 && !file_exists(done); ++i) usleep(10000);
    TmuxScreen screen{tmux_do({"capture-pane", "-p"}).out, tmux_do({"capture-pane", "-p", "-e"}).out};
    tmux_do({"kill-server"});
    return screen;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

// Alike with and without -confine: the size query is among the terminal
// requests the filter lets through.
TEST(Console, LocateColourAndClearInATerminal) {
    if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
    for (const char* options : {"", "-confine "}) {
        SCOPED_TRACE(options);
        // An emulator passes no confinement to its guest (a confined run is refused there).
        if (*options && !t01test::emulator().empty()) continue;
        TmuxScreen s = run_in_tmux(options + guest_image("console"));
        std::vector<std::string> plain = lines_of(s.plain);
        ASSERT_GE(plain.size(), 6u) << s.plain;
        EXPECT_EQ(plain[0].substr(0, 1), "[");
        EXPECT_EQ(plain[5], std::string(10, ' ') + "XYZ");  // (200, 3) left the cursor behind XY
        for (int row : {1, 2, 3, 4}) EXPECT_EQ(plain[static_cast<std::size_t>(row)], "") << row;

        EXPECT_EQ(s.plain.find("junk"), std::string::npos) << "the clear left text behind";

        // tmux writes only the changes from cell to cell. Dark yellow (33) on
        // dark blue (44) at (0, 0); the blanks before XYZ are cleared cells, still
        // on dark blue (the background never returns to the default, 49), and
        // XYZ is white (97).
        std::vector<std::string> colored = lines_of(s.colored);
        ASSERT_GE(colored.size(), 6u);
        EXPECT_EQ(colored[0], "\x1b[33m\x1b[44m[");
        EXPECT_EQ(colored[5], "\x1b[39m          \x1b[97mXYZ");
        std::string upto_xyz = s.colored.substr(0, s.colored.find("XYZ"));
        EXPECT_EQ(upto_xyz.find("\x1b[49m"), std::string::npos);
    }
}

}  // namespace
