// The whole-call macros at work: whole_calls.s, an application written with
// nothing else, run under t01run as a user runs it. Each line it prints is
// what one group of services gave back; the files it writes are checked
// too.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

using namespace t01test;

const std::string t01run = T01RUN;
const std::string image = WHOLE_CALLS_IMAGE;

process_result run_guest(const std::vector<std::string>& args, const scratch_dir& dir, const std::string& input = "") {
    std::vector<std::string> all = {t01run, image};
    all.insert(all.end(), args.begin(), args.end());
    return run_process(all, {.input = input, .cwd = dir.path, .timeout_s = 30});
}

TEST(WholeCalls, EveryServiceAnswersAsDocumented) {
    scratch_dir dir;
    write_file(dir.file("data.txt"), "hello, file");
    const std::time_t before = std::time(nullptr);
    process_result r =
        run_guest({"data.txt", "out:copy.txt", "n:2k+1", "v", "t:one", "t:two words"}, dir, "kq");
    const std::time_t after = std::time(nullptr);

    // The clock's line is the one that cannot be known beforehand.
    const std::size_t at = r.out.find("time ");
    ASSERT_NE(at, std::string::npos) << r.out;
    long now = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at, "time %ld", &now), 1);
    EXPECT_GE(now, static_cast<long>(before));
    EXPECT_LE(now, static_cast<long>(after));

    const std::string source = read_file(WHOLE_CALLS_SOURCE);
    EXPECT_EQ(r.out,
              "t count=2 n=2049 given=1 v=1\n"
              "t0=1[one] t1=1[two words] t2=0[] len=9\n"
              "data.txt t:two words two words\n"
              "[whole_calls.t01 data.txt v] len=26 again=26 args2=v/1 args0=whole_calls.t01\n"
              "in=1 out=1 pieces 5:hello 5:, fil 1:e 0 text=18 closed=-1\n"
              "made 4 [mademade.txt]\n"
              "packed size=" + std::to_string(source.size()) + " aligned=0 unpack=0 not packed=-1\n"
              "jumps 1 4112 1 11\n"
              "time " + std::to_string(now) + " slept\n"
              "keys 107 113 0 !\n");
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_EQ(read_file(dir.file("copy.txt")), "hello, filemade by t01_fwrite");
    EXPECT_EQ(read_file(dir.file("made.txt")), "mademade.txt");
    EXPECT_EQ(read_file(dir.file("unpacked.txt")), source);
}

// The table the option macros wrote, as the runtime prints it.
TEST(WholeCalls, TheOptionTableInTheUsageText) {
    const std::string usage =
        "usage>whole_calls.t01 [[in:]input-file] [[out:]output-file] [[n:]n=count]\n"
        "         [v (verbose)] [[t:]t-text] [[t:]t-text]... [c:] [a:] [a:]... [u] [d]\n";
    const struct {
        const char* arg;
        const std::string out;
        int status;
    } cases[] = {
        {"u", usage, 1},
        {"-usage", usage, 0},
        // A second definition: the usage text, then the code behind the call.
        {"d", usage + "went on\n", 3},
    };
    for (const auto& c : cases) {
        scratch_dir dir;
        process_result r = run_guest({c.arg}, dir);
        EXPECT_EQ(r.out, c.out) << c.arg;
        EXPECT_EQ(r.exit_code, c.status) << c.arg;
    }
}

}  // namespace
