// The end of a run as a user sees it when an output cannot take its bytes:
// a file the application wrote without checking (on /dev/full, or cut by a
// file size limit), and standard output on /dev/full. The bytes lost are
// reported and the run ends with status 1, however the application ended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guest_run.h"

namespace {

using namespace t01test;

// The files guest writes "abc" to `out` unchecked, then ends (see
// guests/files.s) through junk_fclose, func4 with status 7 (the report
// behind func4's newline, without another), or the exit stub.
TEST(RunEnd, WrittenBytesLostAtCloseOrEnd) {
    for (const char* end : {"e:-3", "e:7", "e:-1"}) {
        process_result r = run_t01({guest_image("files"), "out:/dev/full", "u", "w:abc", end});
        EXPECT_EQ(r.out, "open out  w3\nFile write error: (filepath)\n") << end;
        EXPECT_EQ(r.exit_code, 1) << end;
        EXPECT_EQ(r.err, "") << end;
    }
}

// A regular file under a size limit (two blocks) takes the first bytes of
// 3000; the rest is reported. SIGXFSZ is ignored, so the write fails with
// EFBIG.
TEST(RunEnd, AFileCutByTheSizeLimit) {
    scratch_dir dir;
    const std::string script = "trap '' XFSZ; ulimit -f 2; exec " + t01run_path + " " + guest_image("files") +
                               " out:o.txt u w:" + std::string(3000, 'q') + " e:0";
    process_result r = run_process({"/bin/sh", "-c", script}, {.input = "", .cwd = dir.path});
    EXPECT_EQ(r.out, "open out  w3000\nFile write error: (filepath)\n");
    EXPECT_EQ(r.exit_code, 1);
    const std::string cut = read_file(dir.file("o.txt"));
    EXPECT_LT(cut.size(), 3000u);
    EXPECT_EQ(cut, std::string(cut.size(), 'q'));
}

// Standard output that takes nothing: one line on standard error, and a
// status of 0 becomes 1; the application's own status stays.
TEST(RunEnd, StandardOutputOnAFullDevice) {
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"ends"}, 1},
        {{"files", "out:o.txt", "e:0"}, 1},
        {{"files", "out:o.txt", "e:7"}, 7},
        {{"files", "missing.txt"}, 1},  // a fatal report
    };
    scratch_dir dir;
    for (const Case& c : cases) {
        std::string command = "exec " + t01run_path + " " + guest_image(c.args[0]);
        for (std::size_t i = 1; i < c.args.size(); ++i) command += " " + c.args[i];
        process_result r = run_process({"/bin/sh", "-c", command + " >/dev/full"}, {.input = "", .cwd = dir.path});
        EXPECT_EQ(r.exit_code, c.status) << command;
        EXPECT_EQ(r.err, "t01run: standard output: write error\n") << command;
    }
}

}  // namespace
