// Containers, the jump filter and memory on the application's side, end to
// end: the data guest (guests/data.s) on files packed by t01pack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/guest_run.h"

namespace {

using namespace t01test;

const std::string t01pack_path = T01PACK;

// `content` in a container of `method`, written by t01pack.
std::string pack_file(const scratch_dir& dir, const std::string& content, const char* method) {
    write_file(dir.file("content"), content);
    process_result r = run_process({t01pack_path, "--data", "--pack", method, dir.file("content"), "-o", dir.file("packed")});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    return read_file(dir.file("packed"));
}

TEST(JunkPakk, SizeAndUnpackOnContainersOfEveryMethod) {
    scratch_dir dir;
    std::string content;
    for (int i = 0; content.size() < 50000; ++i) content += "record " + std::to_string(i * 7919 % 1000) + ";\n";
    for (const char* method : {"83", "85", "89"}) {
        write_file(dir.file("in.cmp"), pack_file(dir, content, method));
        // -noadc keeps the file packed in memory, for the service to unpack.
        process_result r = run_t01({"-noadc", guest_image("data"), "in.cmp", "out:copy"}, dir.path);
        EXPECT_EQ(r.out, "size=" + std::to_string(content.size()) + " decode=0\n") << method;
        EXPECT_EQ(r.exit_code, 0) << method;
        EXPECT_EQ(r.err, "") << method;
        std::string copy = read_file(dir.file("copy"));
        EXPECT_EQ(copy.size(), content.size()) << method;
        EXPECT_TRUE(copy == content) << method;
        // Without it the file slot unpacks: no container reaches the service.
        EXPECT_EQ(run_t01({guest_image("data"), "in.cmp"}, dir.path).out, "size=-1\n") << method;
    }
}

TEST(JunkPakk, BrokenAndEmptyContainers) {
    scratch_dir dir;
    std::string broken = literal_container("sixteen bytes...");
    write_file(dir.file("broken.cmp"), broken.substr(0, broken.size() - 1));
    write_file(dir.file("empty.cmp"), literal_container(""));
    write_file(dir.file("plain"), "no container here, just text of some length\n");
    struct Case {
        const char* file;
        const char* out;
    } cases[] = {
        {"broken.cmp", "size=16 decode=-1\n"},
        {"empty.cmp", "size=0\n"},
        {"plain", "size=-1\n"},
    };
    for (const Case& c : cases) {
        process_result r = run_t01({"-noadc", guest_image("data"), c.file}, dir.path);
        EXPECT_EQ(r.out, c.out) << c.file;
        EXPECT_EQ(r.exit_code, 0) << c.file;
        EXPECT_EQ(r.err, "") << c.file;
    }
}

// Code in a container: unpacked into memory from junk_malloc, its call
// turned absolute and relative again by the jump filter, then run.
TEST(JunkPakk, UnpackedCodeRunsFromAllocatedMemory) {
    process_result r = run_t01({"-noadc", guest_image("data"), std::string(GUESTS) + "/blob.cmp", "x"});
    // The call at offset 0 targets offset 10: 0x1010 + 10 in absolute form.
    EXPECT_EQ(r.out, "size=16 decode=0 absolute=1 operand=4122 relative=1 ran=42\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
}

TEST(JunkMalloc, DistinctAlignedExecutableBlocks) {
    process_result r = run_t01({guest_image("data"), "a"});
    EXPECT_EQ(r.out, "aligned=0 16 16 16 called\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
}

TEST(DataStreams, ResultsAndReports) {
    const stream_case cases[] = {
        {"f e f f f f f f 8 7 4", "c_api: junk_pakk: error i=4\n", 1},
        {"f e f f f f f f 8 7 0", "c_api: junk_pakk: error i=0\n", 1},
        {"f e f f f f f f 8 7 3 0 3", "c_api: rjc error\n", 1},
        // Three blocks of 2 GiB do not fit a 32-bit address space.
        {"3 f e f f f f f f 8 8 0 7 4 7 f f f f f f f 0 f e f f f f f f 8 8 0 7 4 7 f f f f f f f 0"
         " f e f f f f f f 8 8 0 7 4 7 f f f f f f f 0 3", "Out of memory (need:2147483647)\n", 1},
        {"f e f f f f f f 8 8 0 7 4 f f f f f f f b 0", "Out of memory (need:-5)\n", 1},
        // A negative result register discards the address (EAX stays 0).
        {"3 f e f f f f f f 8 8 0 1 7 4 f f f f f f f e 4 3 6 0 3", "", 0},
        // junk_nop takes three numbers, then the run ends with status 42.
        {"3 f e f f f f f f 8 9 1 2 3 4 3 a a", "", 42},
        // The code's own bytes (at EBX) are no container: -1 into EAX,
        // which is the status; with a negative result register EAX stays 0.
        {"3 f e f f f f f f 8 7 1 3 0 4 3 6 0 3", "", 255},
        {"3 f e f f f f f f 8 7 1 3 7 4 f f f f f f f e 4 3 6 0 3", "", 0},
    };
    expect_stream_runs(cases);
}

}  // namespace
