// The tool frame as a user meets it: kur_brix run as a process, with its
// arguments, exit codes, messages and files.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "process.h"

namespace {

using t01test::file_exists;
using t01test::file_names;
using t01test::read_file;
using t01test::run_process;
using t01test::write_file;

const std::string kur_brix = KUR_BRIX_PATH;
const std::string brix_usage = "usage>kur_brix in:infile [out:outfile]\n";

t01test::process_result run(const std::vector<std::string>& args, const std::string& cwd = "") {
    std::vector<std::string> argv{kur_brix};
    argv.insert(argv.end(), args.begin(), args.end());
    t01test::process_options options;
    options.cwd = cwd;
    return run_process(argv, options);
}

struct frame : testing::Test {
    t01test::scratch_dir dir;
    std::string in = dir.file("in.brix");
    std::string out = dir.file("out.txt");
    void SetUp() override { write_file(out, "old output"); }
};

TEST_F(frame, without_in_prints_usage_and_exits_1) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"out:" + out},
        {"xin:" + in},    // only the start of an argument is compared
        {"IN:" + in},     // keys are case-sensitive
        {"in", in},
        {"flags:2", "mul:3"},
        // --help and --version answer only alone
        {"--help", "out:" + out},
        {"--version", "--help"},
        {"-h"},
        {"--HELP"},
        {"--version="},
    };
    for (const auto& args : cases) {
        auto r = run(args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, brix_usage);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(read_file(out), "old output");  // nothing deleted before the usage end
}

TEST_F(frame, malformed_flags_or_mul_exits_2_before_usage_and_deletion) {
    struct bad { std::vector<std::string> args; const char* err; };
    write_file(in, "R00=1;");
    const bad cases[] = {
        {{"flags:a"}, "getnum: error: 'a'\n"},
        {{"mul:5x"}, "getnum: error: 'x'\n"},
        {{"in:" + in, "out:" + out, "flags:2;"}, "getnum: error: ';'\n"},
        {{"in:" + in, "out:" + out, "mul:-1"}, "getnum: error: '-'\n"},
    };
    for (const bad& c : cases) {
        auto r = run(c.args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(read_file(out), "old output");
}

TEST_F(frame, translates_in_to_out) {
    write_file(in, "R00 = 1;\n");
    auto r = run({"in:" + in, "out:" + out});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(out), "LIMM(R00,1);\n");
}

TEST_F(frame, first_of_repeated_keys_wins_and_unknown_arguments_are_ignored) {
    std::string other = dir.file("other.brix");
    std::string out2 = dir.file("out2.txt");
    write_file(in, "R00++;");
    write_file(other, "R01++;");
    auto r = run({"junk", "in:" + in, "in:" + other, "out:" + out, "out:" + out2, "lst:x"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(out), "ADDI(R00,R00,1);");
    EXPECT_FALSE(file_exists(out2));
}

TEST_F(frame, relative_names_and_empty_values) {
    write_file(in, "R00++;");
    auto r = run({"in:in.brix", "out:out.txt", "flags:", "mul:"}, dir.path);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(out), "ADDI(R00,R00,1);");
}

TEST_F(frame, mul_is_read_but_changes_nothing) {
    write_file(in, "R00++;\nR01 = R02;\n");
    for (const char* mul : {"mul:7", "mul:0", "mul:0xGI", "mul:1+1"}) {
        auto r = run({"in:" + in, "out:" + out, mul});
        EXPECT_EQ(r.exit_code, 0) << mul;
        EXPECT_EQ(read_file(out), "ADDI(R00,R00,1);\nCP(R01,R02);\n") << mul;
    }
}

TEST_F(frame, empty_input_gives_empty_output_file) {
    write_file(in, "");
    auto r = run({"in:" + in, "out:" + out});
    EXPECT_EQ(r.exit_code, 0);
    ASSERT_TRUE(file_exists(out));
    EXPECT_EQ(read_file(out), "");
}

TEST_F(frame, without_out_runs_the_pass_and_writes_nothing) {
    write_file(in, "/* c */");
    auto r = run({"in:" + in}, dir.path);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "find: '/*'\n");

    write_file(in, "R00++;");
    r = run({"in:" + in}, dir.path);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
}

// A failed pass ends with 0 and no output: the old output is gone, unless
// flags bit 1 keeps it.
TEST_F(frame, failed_pass_deletes_old_output_unless_flags_bit_1) {
    struct flag_case { std::vector<std::string> extra; bool kept; };
    const flag_case cases[] = {
        {{}, false},
        {{"flags:0"}, false},
        {{"flags:1"}, false},
        {{"flags:2"}, true},
        {{"flags:1+1"}, true},
        {{"flags:3"}, true},
        {{"flags:0xGI"}, true},  // -1: every bit
    };
    for (const char* source : {"x /* y", "int i;"}) {
        write_file(in, source);
        for (const flag_case& c : cases) {
            write_file(out, "old output");
            std::vector<std::string> args{"in:" + in, "out:" + out};
            args.insert(args.end(), c.extra.begin(), c.extra.end());
            auto r = run(args);
            EXPECT_EQ(r.exit_code, 0) << source;
            EXPECT_EQ(file_exists(out), c.kept) << source << " " << (c.extra.empty() ? "" : c.extra[0]);
            if (c.kept) {
                EXPECT_EQ(read_file(out), "old output");
            }
        }
    }
}

TEST_F(frame, input_that_cannot_be_opened_or_read) {
    std::string missing = dir.file("missing.brix");
    auto r = run({"in:" + missing, "out:" + out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "fopen error: '" + missing + "'\n");
    EXPECT_FALSE(file_exists(out));

    // A folder opens but cannot be read; it is no empty input.
    write_file(out, "old output");
    r = run({"in:" + dir.path, "out:" + out, "flags:2"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "fread error: '" + dir.path + "': Is a directory\n");
    EXPECT_EQ(read_file(out), "old output");
}

TEST_F(frame, largest_input_is_one_mebibyte_less_three_bytes) {
    const std::size_t largest = (1u << 20) - 3;
    std::string text(largest, 'x');  // no statement: copied as it is
    write_file(in, text);
    auto r = run({"in:" + in, "out:" + out});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(out), text);

    for (std::size_t size : {largest + 1, largest + 2, largest + 100}) {
        write_file(in, std::string(size, 'x'));
        r = run({"in:" + in, "out:" + out});
        EXPECT_EQ(r.exit_code, 1) << size;
        EXPECT_EQ(r.err, "too large infile: '" + in + "'\n") << size;
        EXPECT_FALSE(file_exists(out)) << size;
    }
}

TEST_F(frame, output_that_cannot_be_created) {
    write_file(in, "R00++;");
    std::string bad = dir.file("no/such/folder/out.txt");
    auto r = run({"in:" + in, "out:" + bad});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "fopen error: '" + bad + "'\n");
}

// A write that fails must not pass for success. A device is not removed.
TEST_F(frame, failed_write_to_full_device_exits_1_and_keeps_the_device) {
    write_file(in, "R00++;");
    auto r = run({"in:" + in, "out:/dev/full", "flags:2"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "fwrite error: '/dev/full': No space left on device\n");
    struct stat st;
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A plain file that the file-size limit cuts short (as a full disk would)
// is removed after the message.
TEST_F(frame, failed_write_removes_the_partial_file) {
    std::string source;
    for (int i = 0; i < 5000; ++i) source += "R00++;\n";  // 85,000 bytes out
    write_file(in, source);
    auto r = run_process({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\"", kur_brix,
                          "in:" + in, "out:" + out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "fwrite error: '" + out + "': File too large\n");
    EXPECT_FALSE(file_exists(out));
}

// Whatever name the output has, the input is found before it could be
// deleted or written.
TEST_F(frame, output_that_is_the_input_is_refused) {
    const std::string source = "R00++;";
    write_file(in, source);
    ASSERT_EQ(symlink(in.c_str(), dir.file("link.brix").c_str()), 0);
    ASSERT_EQ(link(in.c_str(), dir.file("hard.brix").c_str()), 0);
    const struct {
        std::string in, out;
    } cases[] = {
        {in, in},
        {in, dir.path + "/./in.brix"},
        {in, dir.file("link.brix")},
        {in, dir.file("hard.brix")},
        {dir.file("link.brix"), in},
    };
    for (const auto& c : cases) {
        for (const char* flags : {"flags:0", "flags:2"}) {
            auto r = run({"in:" + c.in, "out:" + c.out, flags});
            EXPECT_EQ(r.exit_code, 1) << c.out;
            EXPECT_EQ(r.err, "same file as infile: '" + c.out + "'\n");
            EXPECT_EQ(read_file(in), source) << c.out;
            EXPECT_TRUE(file_exists(dir.file("link.brix"))) << c.out;
        }
    }
}

// Only a file or a link is deleted first: a FIFO (like a device) is an
// output written in place, never removed.
TEST_F(frame, old_output_is_deleted_only_when_it_is_a_file) {
    write_file(in, "/* fails the pass, so nothing is written */");
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto r = run({"in:" + in, "out:" + fifo});
    EXPECT_EQ(r.exit_code, 0);
    struct stat st;
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The file-size limit: no SIGXFSZ, but the message, status 1 and no cut
// file; an old output kept by flags:2 is still whole, and no temporary
// file is left in the folder.
TEST_F(frame, file_size_limit_leaves_no_cut_output) {
    std::string source;
    for (int i = 0; i < 5000; ++i) source += "R00++;\n";  // 85,000 bytes out
    write_file(in, source);
    for (const char* flags : {"flags:0", "flags:2"}) {
        write_file(out, "old output");
        auto r = run_process({"/bin/sh", "-c", "ulimit -f 16; exec \"$0\" \"$@\"", kur_brix, "in:" + in,
                              "out:" + out, flags});
        EXPECT_EQ(r.signal, 0) << flags;
        EXPECT_EQ(r.exit_code, 1) << flags;
        EXPECT_EQ(r.err, "fwrite error: '" + out + "': File too large\n");
        if (std::string(flags) == "flags:2") {
            EXPECT_EQ(read_file(out), "old output");
        } else {
            EXPECT_FALSE(file_exists(out));
        }
        EXPECT_EQ(file_names(dir.path), std::string(flags) == "flags:2" ? "in.brix out.txt" : "in.brix");
    }
}

// The old output is replaced in one step: through a link, the file it
// points to gets the new text and the link stays; the permissions stay.
TEST_F(frame, output_replaces_the_old_one_through_links) {
    write_file(in, "R00++;");
    const std::string target = dir.file("target.kv");
    write_file(target, "old output");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(unlink(out.c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), out.c_str()), 0);
    auto r = run({"in:" + in, "out:" + out, "flags:2"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(target), "ADDI(R00,R00,1);");
    struct stat st;
    ASSERT_EQ(lstat(out.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(file_names(dir.path), "in.brix out.txt target.kv");
}

TEST_F(frame, output_larger_than_its_buffer_fails_the_run) {
    std::string source;
    for (int i = 0; i < 70000; ++i) source += "R00++;\n";  // 490,000 in, 1,190,000 out
    write_file(in, source);
    auto r = run({"in:" + in, "out:" + out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "too large output: over 1048576 bytes\n");
    EXPECT_FALSE(file_exists(out));
}

TEST_F(frame, statement_larger_than_its_buffer_fails_the_run) {
    write_file(in, "R00 = 1;\nx = " + std::string(70000, '1') + ";\n");
    auto r = run({"in:" + in, "out:" + out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "too large statement: line 2, over 65536 bytes\n");
    EXPECT_FALSE(file_exists(out));
}

}  // namespace
