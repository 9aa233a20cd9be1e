// What t01run tells about a running application, as a user sees it: the
// fault report of each way a guest can fault, the API call trace of a fixed
// call sequence (on standard error and to a file), and the map t01pack
// writes, read back by both.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/runtime/guest_run.h"

namespace {

using namespace t01test;
namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// t01run with `env` set (NAME=VALUE each) on top of ours.
process_result run_with_env(const std::vector<std::string>& env, const std::vector<std::string>& args,
                            const std::string& cwd = "") {
    std::vector<std::string> argv{"/usr/bin/env"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.push_back(t01run_path);
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv, {.input = "", .cwd = cwd});
}

// Copies a guest image (and its map, unless told not to) into `dir`.
std::string copy_guest(const scratch_dir& dir, const std::string& name, bool with_map = true) {
    const std::string image = dir.file(name + ".t01");
    fs::copy_file(guest_image(name), image);
    if (with_map) fs::copy_file(guest_image(name) + ".map", image + ".map");
    return image;
}

struct FaultCase {
    const char* guest;
    int signal;
    const char* cause;  // the first line; a regular expression
    const char* where;  // the second line, or a part of it
    const char* last_call;
};

// faults.s: "go" is written by the call at code+0 (its site, behind the
// CALL, is code+0x2), then `fault` (a nop first) faults.
const FaultCase fault_cases[] = {
    {"fault_null_write", SIGSEGV, R"(t01run: SIGSEGV \(SEGV_MAPERR\) at address 0x0)",
     "t01run: at code+0x17 (fault+0x6), in the application's code", "func5 from code+0x2 (_start+0x2)"},
    {"fault_code_guard", SIGSEGV,
     R"(t01run: SIGSEGV \(SEGV_ACCERR\) at address 0x[0-9a-f]+, the guard page behind the code area)",
     "t01run: at code+0x18 (fault+0x7), in the application's code", "func5 from code+0x2 (_start+0x2)"},
    {"fault_ud2", SIGILL, R"(t01run: SIGILL \(ILL_ILLOPN\))",
     "t01run: at code+0x12 (fault+0x1), in the application's code", "func5 from code+0x2 (_start+0x2)"},
    {"fault_divide", SIGFPE, R"(t01run: SIGFPE \(FPE_INTDIV\))",
     "t01run: at code+0x1a (fault+0x9), in the application's code", "func5 from code+0x2 (_start+0x2)"},
    // The breakpoint reports the instruction behind the int3.
    {"fault_int3", SIGTRAP, R"(t01run: SIGTRAP \(SI_KERNEL\))",
     "t01run: at code+0x13 (fault+0x2), in the application's code", "func5 from code+0x2 (_start+0x2)"},
    {"fault_stack_overflow", SIGSEGV,
     R"(t01run: SIGSEGV \(SEGV_ACCERR\) at address 0x[0-9a-f]+, the guard page below the stack: a stack overflow)",
     "t01run: at code+0x18 (recurse), in the application's code", "func5 from code+0x2 (_start+0x2)"},
    {"fault_bad_pointer", SIGSEGV, R"(t01run: SIGSEGV \(SEGV_MAPERR\) at address 0x10)",
     "in t01run's own code while serving junk_fopen called from code+0x19 (fault+0x8)",
     "junk_fopen from code+0x19 (fault+0x8)"},
    // A jump to where no code is; a call says where it came from (the
    // address behind it), a jmp and a ret do not, though the word at ESP
    // is a return address behind the call of `fault`.
    {"fault_jmp_wild", SIGSEGV, R"(t01run: SIGSEGV \(SEGV_MAPERR\) at address 0x1234)",
     "t01run: at 0x1234, outside all code: the application jumped there", "func5 from code+0x2 (_start+0x2)"},
    {"fault_call_wild", SIGSEGV, R"(t01run: SIGSEGV \(SEGV_MAPERR\) at address 0x1234)",
     "t01run: at 0x1234, outside all code: the application jumped there, called from code+0x19 (fault+0x8)",
     "func5 from code+0x2 (_start+0x2)"},
    {"fault_call_wild_memory", SIGSEGV, R"(t01run: SIGSEGV \(SEGV_MAPERR\) at address 0x1234)",
     "t01run: at 0x1234, outside all code: the application jumped there, called from code+0x18 (fault+0x7)",
     "func5 from code+0x2 (_start+0x2)"},
    {"fault_ret_wild", SIGSEGV, R"(t01run: SIGSEGV \(SEGV_MAPERR\) at address 0x1234)",
     "t01run: at 0x1234, outside all code: the application jumped there", "func5 from code+0x2 (_start+0x2)"},
};

TEST(FaultReport, EachFaultNamedWithItsPlaceAndTheSignalKept) {
    scratch_dir dir;
    for (const FaultCase& c : fault_cases) {
        SCOPED_TRACE(c.guest);
        process_result r = run_t01({copy_guest(dir, c.guest)}, dir.path);
        EXPECT_EQ(r.out, "go");
        EXPECT_EQ(r.exit_code, -1);
        EXPECT_EQ(r.signal, c.signal);
        const std::vector<std::string> lines = lines_of(r.err);
        ASSERT_GE(lines.size(), 12u) << r.err;
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(c.cause))) << lines[0];
        if (std::string(c.where).starts_with("t01run: ")) EXPECT_EQ(lines[1], c.where);
        else EXPECT_NE(lines[1].find(c.where), std::string::npos) << lines[1];
        EXPECT_EQ(lines.back(), std::string("t01run: last API call: ") + c.last_call);
        // The eight registers and the flags, pointers as places.
        const bool in_service = c.signal == SIGSEGV && lines[2] == "t01run: the caller's registers at the call:";
        const std::size_t first = in_service ? 3 : 2;
        const char* names[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi", "eflags"};
        for (std::size_t i = 0; i < 9; ++i)
            EXPECT_TRUE(std::regex_match(lines[first + i], std::regex(std::string("t01run:   ") + names[i] +
                                                                      " 0x[0-9a-f]{8}( = .*)?")))
                << lines[first + i];
        EXPECT_TRUE(std::regex_match(lines[first + 3], std::regex(R"(.* = code\+0x0 \(_start\))"))) << lines[first + 3];
        EXPECT_TRUE(std::regex_match(lines[first + 4], std::regex(R"(.* = stack\+0x[0-9a-f]+)"))) << lines[first + 4];
    }
}

// Where the report follows the application's unfinished line in one file
// or terminal, it starts a line of its own.
TEST(FaultReport, AfterAnUnfinishedLineOnTheSameOutput) {
    scratch_dir dir;
    const std::string image = copy_guest(dir, "fault_ud2");
    process_result r = run_process({"/bin/sh", "-c", "exec \"$0\" \"$1\" >\"$2\" 2>&1", t01run_path, image,
                                    dir.file("both")});
    EXPECT_EQ(r.signal, SIGILL);
    const std::vector<std::string> lines = lines_of(read_file(dir.file("both")));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "go");
    EXPECT_EQ(lines[1], "t01run: SIGILL (ILL_ILLOPN)");
}

TEST(FaultReport, SymbolsOnlyWithAMap) {
    scratch_dir dir;
    const std::string image = copy_guest(dir, "fault_ud2", false);
    process_result plain = run_t01({image}, dir.path);
    EXPECT_EQ(plain.signal, SIGILL);
    EXPECT_EQ(lines_of(plain.err).at(1), "t01run: at code+0x12, in the application's code");
    EXPECT_EQ(lines_of(plain.err).back(), "t01run: last API call: func5 from code+0x2");

    // The map named by T01RUN_MAP, wherever it lies.
    process_result named = run_with_env({"T01RUN_MAP=" + guest_image("fault_ud2") + ".map"}, {image}, dir.path);
    EXPECT_EQ(named.signal, SIGILL);
    EXPECT_EQ(lines_of(named.err).at(1), "t01run: at code+0x12 (fault+0x1), in the application's code");

    // A map that is no map gives no symbols, and nothing worse.
    write_file(image + ".map", std::string("code 0x\ncode 0x1 .text\ndata zz\n\xff\n", 32) + std::string(5000, 'x'));
    process_result bad = run_t01({image}, dir.path);
    EXPECT_EQ(bad.signal, SIGILL);
    EXPECT_EQ(lines_of(bad.err).at(1), "t01run: at code+0x12, in the application's code");
}

// A FIFO where the map is, which nobody writes, gives no symbols, and the
// report and the trace are written whole: beside the image and named by
// T01RUN_MAP.
TEST(SymbolMap, AFifoGivesNoSymbolsAndHoldsNothingUp) {
    scratch_dir dir;
    const std::string image = copy_guest(dir, "fault_ud2", false);
    ASSERT_EQ(mkfifo((image + ".map").c_str(), 0644), 0);
    process_result report = run_process({t01run_path, image}, {.input = "", .cwd = dir.path, .timeout_s = 10});
    EXPECT_EQ(report.signal, SIGILL);
    EXPECT_EQ(lines_of(report.err).at(1), "t01run: at code+0x12, in the application's code");
    EXPECT_EQ(lines_of(report.err).back(), "t01run: last API call: func5 from code+0x2");

    copy_guest(dir, "trace", false);
    process_result trace = run_process({"/usr/bin/env", "T01RUN_TRACE=1", "T01RUN_MAP=" + image + ".map", t01run_path,
                                        "trace.t01"},
                                       {.input = "", .cwd = dir.path, .timeout_s = 10});
    EXPECT_EQ(trace.exit_code, 7);
    const std::vector<std::string> lines = lines_of(trace.err);
    ASSERT_EQ(lines.size(), 8u) << trace.err;
    EXPECT_TRUE(lines[0].ends_with(", entry code+0x0")) << lines[0];
    EXPECT_EQ(lines[1], R"(t01run: code+0x2 func5 [5]: mode=0 count=-2 text="hi\x0a")");
    EXPECT_EQ(lines[7], "t01run: end status 7");
}

// trace.s, line by line; the first line's addresses change from run to run.
const char* const trace_lines[] = {
    R"(t01run: code\+0x2 \(_start\+0x2\) func5 \[5\]: mode=0 count=-2 text="hi\\x0a")",
    R"(t01run: code\+0x27 \(open_and_close\+0x2\) junk_fopen \[0xffffff 3\]: mode=24 \(0x18\) slot=5 kind=3 name=data\+0x0 \(name\) "trace_out.txt")",
    R"(t01run: code\+0x35 \(open_and_close\+0x10\) junk_fclose \[0xffffff 2\]: unused=0 slot=5)",
    R"(t01run: code\+0x13 \(_start\+0x13\) junk_nop \[0xffffff 9\]: unused=1 unused=2 unused=3)",
    R"(t01run: code\+0x13 \(_start\+0x13\) junk_nop \[0xffffff 9\]: unused=4 unused=5 unused=600 \(0x258\))",
    R"(t01run: code\+0x23 \(_start\+0x23\) func4 \[4\]: code=3 status=7 -> end)",
    R"(t01run: end status 7)",
};

void expect_trace(const std::string& text) {
    const std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(lines.size(), 1 + std::size(trace_lines)) << text;
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(t01run: trace of trace.t01 \(plain\), code 0x[0-9a-f]+ size 0x100000, )"
                             R"(data 0x[0-9a-f]+ size 0x300000, entry code\+0x0 \(_start\))")))
        << lines[0];
    for (std::size_t i = 0; i < std::size(trace_lines); ++i)
        EXPECT_TRUE(std::regex_match(lines[i + 1], std::regex(trace_lines[i]))) << lines[i + 1];
}

TEST(CallTrace, FixedSequenceLineByLine) {
    scratch_dir dir;
    copy_guest(dir, "trace");
    process_result off = run_t01({"trace.t01"}, dir.path);
    EXPECT_EQ(off.out, "hi\n");
    EXPECT_EQ(off.err, "");
    EXPECT_EQ(off.exit_code, 7);

    process_result on = run_with_env({"T01RUN_TRACE=1"}, {"trace.t01"}, dir.path);
    EXPECT_EQ(on.out, "hi\n");
    EXPECT_EQ(on.exit_code, 7);
    expect_trace(on.err);
    EXPECT_TRUE(file_exists(dir.file("trace_out.txt")));

    process_result zero = run_with_env({"T01RUN_TRACE=0"}, {"trace.t01"}, dir.path);
    EXPECT_EQ(zero.err, "");
}

TEST(CallTrace, ToAFile) {
    scratch_dir dir;
    copy_guest(dir, "trace");
    write_file(dir.file("old.trace"), std::string(10000, 'o'));  // truncated
    process_result r = run_with_env({"T01RUN_TRACE_FILE=old.trace"}, {"trace.t01"}, dir.path);
    EXPECT_EQ(r.out, "hi\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 7);
    expect_trace(read_file(dir.file("old.trace")));

    // Never the app file itself, and never at the cost of the run.
    const std::string image = read_file(dir.file("trace.t01"));
    process_result self = run_with_env({"T01RUN_TRACE_FILE=trace.t01"}, {"trace.t01"}, dir.path);
    EXPECT_EQ(self.err, "t01run: the trace file is the app file: trace.t01; no trace\n");
    EXPECT_EQ(self.exit_code, 7);
    EXPECT_EQ(read_file(dir.file("trace.t01")), image);
    process_result nowhere = run_with_env({"T01RUN_TRACE_FILE=no/such/dir/t"}, {"trace.t01"}, dir.path);
    EXPECT_EQ(nowhere.err, "t01run: cannot open the trace file no/such/dir/t: No such file or directory; no trace\n");
    EXPECT_EQ(nowhere.out, "hi\n");
    EXPECT_EQ(nowhere.exit_code, 7);
}

// A fatal message outside a service gets a line of its own; one inside a
// service ends that service's line.
TEST(CallTrace, FatalMessageAfterItsLine) {
    const struct {
        const char* stream;
        const char* out;
        const char* line;
    } cases[] = {
        {"1", "c_api: error i=1\n", "t01run: fatal in the call from code+0x2"},  // no service 1
        {"4 2", "c_api: func4: error\n", "t01run: code+0x2 func4 [4]: code=2 -> fatal"},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        write_file(dir.file("s.t01"), stream_image(c.stream));
        process_result r = run_with_env({"T01RUN_TRACE=1"}, {"s.t01"}, dir.path);
        EXPECT_EQ(r.out, c.out) << c.stream;
        EXPECT_EQ(r.exit_code, 1) << c.stream;
        const std::vector<std::string> lines = lines_of(r.err);
        ASSERT_EQ(lines.size(), 3u) << r.err;
        EXPECT_EQ(lines[1], c.line);
        EXPECT_EQ(lines[2], "t01run: end status 1");
    }
}

TEST(SymbolMap, WrittenBesideTheImage) {
    // trace.s has code in .text and .text.startup, and data.
    EXPECT_EQ(read_file(guest_image("trace") + ".map"),
              "# area offset section [symbol]\n"
              "code 0x0 .text\n"
              "code 0x0 .text code_start\n"
              "code 0x0 .text _start\n"
              "code 0x25 .text open_and_close\n"
              "code 0x3b .text.startup\n"
              "code 0x3b .text.startup startup_code\n"
              "data 0x0 .data\n"
              "data 0x0 .data name\n"
              "data 0xe .bss\n");
}

// The recipe of docs/debugging.md, in a batch gdb over an installed,
// stripped t01run: the helper places the object's symbols where this run
// put the code, a breakpoint on one of them stops there, and at the fault
// gdb names the function and its source line (the guest is assembled with
// -g).
TEST(Gdb, BreakpointOnAGuestSymbolAndTheFaultingFunction) {
    scratch_dir dir;
    fs::create_directory(dir.file("bin"));
    fs::copy_file(T01RUN, dir.file("bin/t01run"));
    process_result strip = run_process({"/usr/bin/strip", dir.file("bin/t01run")});
    ASSERT_EQ(strip.exit_code, 0) << strip.err;
    copy_guest(dir, "fault_null_write");
    const std::string object = std::string(GUESTS) + "/fault_null_write.o";
    process_result r = run_process({"/usr/bin/gdb", "-batch", "-nx", "-x", std::string(SDK) + "/t01gdb.py",
                                    "-ex", "t01-start " + object, "-ex", "break fault", "-ex", "continue",
                                    "-ex", "info symbol $pc", "-ex", "continue", "-ex", "info symbol $pc",
                                    "-ex", "info line *$pc",
                                    "--args", dir.file("bin/t01run"), "fault_null_write.t01"},
                                   {.input = "", .cwd = dir.path});
    const std::string& out = r.out;
    const std::size_t entry = out.find("Temporary breakpoint 2, _start ()");
    const std::size_t at_break = out.find("Breakpoint 3, fault ()");
    const std::size_t named = out.find("fault in section .text of " + object);
    const std::size_t signal = out.find("Program received signal SIGSEGV");
    const std::size_t at_fault = out.find("fault + 6 in section .text of " + object);
    const std::size_t line = out.find("guests/faults.s\" starts at address");
    EXPECT_NE(entry, std::string::npos) << out << r.err;
    EXPECT_NE(at_break, std::string::npos) << out;
    EXPECT_NE(named, std::string::npos) << out;
    EXPECT_NE(signal, std::string::npos) << out;
    EXPECT_NE(at_fault, std::string::npos) << out;
    EXPECT_LT(entry, at_break);
    EXPECT_LT(named, signal);
    EXPECT_LT(signal, at_fault);
    EXPECT_NE(line, std::string::npos) << out;
}

}  // namespace
