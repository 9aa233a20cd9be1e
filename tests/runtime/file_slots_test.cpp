// File slots end to end: the files guest (guests/files.s) opens, reads,
// writes and closes files as its command line says, and prints what each
// transfer gave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/runtime/guest_run.h"

namespace {

using namespace t01test;

const std::string plain = "hello world, this is a file of some bytes.\n";
const std::string decoded = "these bytes came out of a packed file";
// The documented examples of the two byte-oriented methods.
const std::string hello_container = as_text(container_head(0x83) + from_hex("0b 03 01 15") + text_bytes("hello"));
const std::string abc_container = as_text(container_head(0x85) + from_hex("13 03 01 0c 61 62 63 55"));

// What the guest prints for reading `content` in pieces of `n` bytes with
// kind 2: each count and the piece (up to a 0 byte, which ends its text),
// up to the empty piece.
std::string pieces(const std::string& content, std::size_t n) {
    std::string out = "read:";
    for (std::size_t at = 0;; at += n) {
        std::size_t len = std::min(n, content.size() - std::min(at, content.size()));
        out += std::to_string(len);
        if (len == 0) return out;
        std::string piece = content.substr(at, len);
        out += "[" + piece.substr(0, piece.find('\0')) + "]";
    }
}

struct FileCase {
    std::vector<std::string> args;  // t01run's arguments: options, the guest, its arguments
    std::string out;
    int status;
};

class FileSlots : public ::testing::Test {
protected:
    scratch_dir dir;
    void SetUp() override {
        write_file(dir.file("plain.txt"), plain);
        write_file(dir.file("packed.cmp"), literal_container(decoded));
        write_file(dir.file("hello.cmp"), hello_container);
        write_file(dir.file("abc.cmp"), abc_container);
        std::string broken = literal_container(decoded);
        write_file(dir.file("broken.cmp"), broken.substr(0, broken.size() - 1));  // a byte short
        write_file(dir.file("short.txt"), "abc");
    }
    void run_cases(const std::vector<FileCase>& cases) {
        for (const FileCase& c : cases) {
            std::vector<std::string> args = c.args;
            auto guest = std::find(args.begin(), args.end(), "files");
            if (guest != args.end()) *guest = guest_image("files");
            process_result r = run_t01(args, dir.path);
            std::string shown;
            for (const std::string& a : c.args) shown += a + " ";
            EXPECT_EQ(r.out, c.out) << shown;
            EXPECT_EQ(r.exit_code, c.status) << shown;
            EXPECT_EQ(r.err, "") << shown;
        }
    }
};

TEST_F(FileSlots, ReadingPlainAndPackedFiles) {
    run_cases({
        {{"files", "plain.txt"}, "open " + pieces(plain, 10) + " closed-1\n", 0},
        {{"files", "in:plain.txt", "n:7", "s:63"}, "open " + pieces(plain, 7) + " closed-1\n", 0},
        {{"files", "packed.cmp"}, "open " + pieces(decoded, 10) + " closed-1\n", 0},
        {{"files", "hello.cmp", "n:2"}, "open " + pieces("hello", 2) + " closed-1\n", 0},
        {{"files", "abc.cmp", "n:4"}, "open " + pieces("abcabcabc", 4) + " closed-1\n", 0},
        {{"files", "short.txt"}, "open " + pieces("abc", 10) + " closed-1\n", 0},
    });
}

// The bytes a slot delivers, copied by the guest into a file as it reads
// them in pieces of 16.
std::string copied(const scratch_dir& dir, std::vector<std::string> args) {
    args.push_back("out:copy.bin");
    args.push_back("n:16");
    for (std::string& a : args)
        if (a == "files") a = guest_image("files");
    process_result r = run_t01(args, dir.path);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.err, "");
    return read_file(dir.file("copy.bin"));
}

TEST_F(FileSlots, WhatIsUnpacked) {
    const std::string raw = literal_container(decoded);
    EXPECT_EQ(copied(dir, {"files", "packed.cmp"}), decoded);
    // Without unpacking: the runtime's option, or the application's form
    // of it (parsed before the file is opened).
    EXPECT_EQ(copied(dir, {"-noadc", "files", "packed.cmp"}), raw);
    EXPECT_EQ(copied(dir, {"files", "packed.cmp", "-t01run-noadc"}), raw);
    // A container that does not decode is read as it is.
    EXPECT_EQ(copied(dir, {"files", "broken.cmp"}), raw.substr(0, raw.size() - 1));
    // A file that is not a container keeps its bytes, 0 bytes and all.
    const std::string binary = std::string("\0\x83\xff\x01VELTACMP", 13) + std::string(40, '\xee');
    write_file(dir.file("binary.bin"), binary);
    EXPECT_EQ(copied(dir, {"files", "binary.bin"}), binary);
}

// Files packed by t01pack with each method, unpacked when they are opened.
TEST_F(FileSlots, ContainersOfEveryMethod) {
    std::string content;
    for (int i = 0; content.size() < 30000; ++i) content += "line " + std::to_string(i * i % 977) + " of the packed file\n";
    write_file(dir.file("content"), content);
    for (const char* method : {"83", "85", "89"}) {
        process_result packed = run_process({T01PACK, "--data", "--pack", method, dir.file("content"), "-o", dir.file("big.cmp")});
        ASSERT_EQ(packed.exit_code, 0) << packed.out << packed.err;
        EXPECT_LT(read_file(dir.file("big.cmp")).size(), content.size() / 2);
        std::string copy = copied(dir, {"files", "big.cmp"});
        EXPECT_EQ(copy.size(), content.size()) << method;
        EXPECT_TRUE(copy == content) << method;
    }
}

TEST_F(FileSlots, ReadForms) {
    const std::string size = std::to_string(plain.size());
    run_cases({
        // A text of at most n - 1 bytes and its terminator.
        {{"files", "plain.txt", "k:3", "n:10"},
         "open read:[hello wor][ld, this ][is a file][ of some ][bytes.\n][] closed-1\n", 0},
        {{"files", "packed.cmp", "k:3", "n:20"},
         "open read:[these bytes came ou][t of a packed file][] closed-1\n", 0},
        // Another kind reads like a buffer, without terminator and count.
        {{"files", "plain.txt", "k:5", "n:16"},
         "open read:[hello world, thi][s is a file of s][ome bytes.\n][] closed-1\n", 0},
        // Mode 2: a transfer that fills its capacity is fatal.
        {{"files", "plain.txt", "k:3", "n:10", "m:2"}, "open read:\nFile read buffer full (max:9): (filepath)\n", 1},
        {{"files", "plain.txt", "n:" + size, "m:2"},
         "open read:\nFile read buffer full (max:" + size + "): (filepath)\n", 1},
        {{"files", "plain.txt", "n:50", "m:2"}, "open read:" + size + "[" + plain + "]0 closed-1\n", 0},
        {{"files", "plain.txt", "n:0", "m:2"}, "open read:\nFile read buffer full (max:0): (filepath)\n", 1},
        // The largest length a call can give: the bytes there are, short
        // of the capacity. (A file shorter than the 32 bytes of the look
        // for a container: its bytes come from the file itself, not from
        // what the look left in the stream's buffer.)
        {{"files", "short.txt", "n:0x7fffffff"}, "open read:3[abc]0 closed-1\n", 0},
        {{"files", "short.txt", "n:0x7fffffff", "m:2"}, "open read:3[abc]0 closed-1\n", 0},
        {{"files", "plain.txt", "n:0"}, "open read:0 closed-1\n", 0},
        {{"files", "plain.txt", "k:3", "n:0"}, "open read:[] closed-1\n", 0},  // no room for a terminator
    });
}

TEST_F(FileSlots, WritingAndReopening) {
    const std::string size = std::to_string(plain.size());
    run_cases({
        {{"files", "out:o1.txt", "w:abc", "w:de"}, "open out  w3 w2 closed-1\n", 0},
        {{"files", "out:o2.txt", "wm:31", "os:63", "w:x"}, "open out  w1 closed-1\n", 0},
        // A slot opened for reading takes no bytes.
        {{"files", "plain.txt", "n:50", "x"}, "open read:" + size + "[" + plain + "]0 x0\nFile write error: (filepath)\n", 1},
        {{"files", "out:plain.txt", "wm:7", "w:x"}, "open out  w0 closed-1\n", 0},  // mode 7 reads
        // The slot that holds unpacked content, opened again for writing
        // (it then gives nothing to read).
        {{"files", "packed.cmp", "out:o3.txt", "os:4", "w:xyz"}, "open out read:0 w3 closed-1\n", 0},
        // A slot reading a file, opened again on another one: the first
        // piece comes from the new file, then copying it back into a slot
        // that reads is fatal.
        {{"files", "plain.txt", "n:5", "out:short.txt", "os:4", "wm:0"},
         "open out read:3\nFile write error: (filepath)\n", 1},
        // The file entry with mode 3 creates its file; reading it gives nothing.
        {{"files", "new.txt", "o:3"}, "open read:0 closed-1\n", 0},
    });
    EXPECT_EQ(read_file(dir.file("o1.txt")), "abcabcdede");
    EXPECT_EQ(read_file(dir.file("o2.txt")), "xx");
    EXPECT_EQ(read_file(dir.file("o3.txt")), "xyzxyz");
    EXPECT_EQ(read_file(dir.file("plain.txt")), plain);
    EXPECT_EQ(read_file(dir.file("short.txt")), "abc");
    EXPECT_TRUE(file_exists(dir.file("new.txt")));
    EXPECT_EQ(read_file(dir.file("new.txt")), "");
}

// A write with a short write fatal counts only once its bytes are in the
// file: /dev/full takes none, and 2000 bytes all fit the stream's buffer.
TEST_F(FileSlots, CheckedWritesAreCheckedInTheFile) {
    const std::string text(1000, 'q');
    run_cases({
        {{"files", "out:/dev/full", "w:" + text}, "open out  w1000\nFile write error: (filepath)\n", 1},
        {{"files", "/dev/full", "o:3", "x"}, "open read:0 x2\nFile write error: (filepath)\n", 1},
    });
}

// Files still open in slots are complete at every end of the program.
TEST_F(FileSlots, OpenFilesAreFlushedAtEveryEnd) {
    struct End {
        std::vector<std::string> args;
        int status;
    } ends[] = {
        {{"e:7"}, 7},
        {{"e:-1"}, 0},
        {{"e:-2"}, 1},
        {{"x"}, 1},  // a fatal report
    };
    const std::string text(4000, 'q');  // written twice by each of 5: more than a stdio buffer holds
    for (const End& end : ends) {
        std::vector<std::string> args = {guest_image("files"), "plain.txt", "out:copy.txt", "n:8"};
        std::string expected = plain;
        for (int i = 0; i < 5; ++i) {
            args.push_back("w:" + text);
            if (end.args[0] != "x") expected += text + text;
        }
        args.insert(args.end(), end.args.begin(), end.args.end());
        std::remove(dir.file("copy.txt").c_str());
        process_result r = run_t01(args, dir.path);
        EXPECT_EQ(r.exit_code, end.status) << end.args[0];
        EXPECT_EQ(r.err, "") << end.args[0];
        std::string copy = read_file(dir.file("copy.txt"));
        EXPECT_EQ(copy.size(), expected.size()) << end.args[0];
        EXPECT_TRUE(copy == expected) << end.args[0];
    }
}

TEST_F(FileSlots, Reports) {
    run_cases({
        {{"files", "missing.txt"}, "open \nFile read open error: missing.txt\n", 1},
        {{"files", "out:no/such/dir/o.txt", "w:a"}, "open \nFile write open error: no/such/dir/o.txt\n", 1},
        {{"files", "plain.txt", "s:3"}, "open c_api: junk_fopen: slot over 3\n", 1},
        {{"files", "plain.txt", "s:64"}, "open c_api: junk_fopen: slot over 64\n", 1},
        {{"files", "plain.txt", "o:1"}, "open debug: cmdlin_fopen: 1 4 plain.txt\nc_api: junk_fopen: error\n", 1},
        {{"files", "out:o.txt", "os:64"}, "open c_api: junk_fopen: slot over 64\n", 1},
        {{"files", "out:o.txt", "os:3"}, "open c_api: junk_fopen: slot over 3\n", 1},
        {{"files", "out:o.txt", "wm:8"}, "open c_api: junk_fopen: error\n", 1},
        {{"files", "out:o.txt", "wm:-1"}, "open c_api: junk_fopen: error\n", 1},
        {{"files", "s:64"}, "open c_api: junk_fclose: slot over 64\n", 1},
    });
}

TEST(FileSlotStreams, Reports) {
    const stream_case cases[] = {
        {"f e f f f f f f 3 0 4 2", "kt01_fopen: mode!=3_\n", 1},
        {"f e f f f f f f 3 0 3 3 0", "c_api: junk_fopen: slot over 3\n", 1},
        {"f e f f f f f f 3 8 8 4 3 0", "c_api: junk_fopen: error\n", 1},
        {"f e f f f f f f 4 0 3 2 5 0 0", "c_api: junk_freadwrite: slot over 3\n", 1},
        {"f e f f f f f f 4 1 b c 2 5 0 0", "c_api: junk_freadwrite: slot over 64\n", 1},
        {"f e f f f f f f 2 0 3", "c_api: junk_fclose: slot over 3\n", 1},
    };
    expect_stream_runs(cases);
}

}  // namespace
