// The tool frame as a user meets it: kur_brix run as a process, with its
// arguments, exit codes, messages and files.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/mounts.h"
#include "tests/support/process.h"
#include "tests/support/syscall_stops.h"

namespace {

using t01test::file_exists;
using t01test::file_names;
using t01test::read_file;
using t01test::run_process;
using t01test::shell_program;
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
    auto r = run_process({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\"", shell_program(kur_brix),
                          "in:" + in, "out:" + out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "fwrite error: '" + out + "': File too large\n");
    EXPECT_FALSE(file_exists(out));
}

// Without flags bit 1 the old output is deleted before the input is
// read: whatever name the output has, the input is found before it could
// be deleted or written.
TEST_F(frame, output_that_is_the_input_is_refused_without_flags_bit_1) {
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
        for (const char* flags : {"flags:0", "flags:1", "mul:1"}) {
            auto r = run({"in:" + c.in, "out:" + c.out, flags});
            EXPECT_EQ(r.exit_code, 1) << c.out;
            EXPECT_EQ(r.err, "same file as infile: '" + c.out + "'\n");
            EXPECT_EQ(read_file(in), source) << c.out;
            EXPECT_TRUE(file_exists(dir.file("link.brix"))) << c.out;
        }
    }
}

// With flags bit 1 nothing is deleted, the input is read whole before the
// output is written, and the output goes to a new file renamed over the
// old: the input is translated in place, by whatever name it is given. A
// hard link is a name of its own, which gets the new file as any replaced
// output does; the input keeps its text.
TEST_F(frame, input_is_translated_in_place_with_flags_bit_1) {
    const std::string source = "R00 = 5;\nR01++;\n", text = "LIMM(R00,5);\nADDI(R01,R01,1);\n";
    const std::string link_name = dir.file("link.brix"), hard = dir.file("hard.brix");
    ASSERT_EQ(symlink(in.c_str(), link_name.c_str()), 0);
    const struct {
        std::string in, out;
        std::string in_after, hard_after;
    } cases[] = {
        {in, in, text, source},
        {in, dir.path + "/./in.brix", text, source},
        {in, link_name, text, source},
        {link_name, in, text, source},
        {in, hard, source, text},
    };
    for (const auto& c : cases) {
        for (const char* flags : {"flags:2", "flags:3"}) {
            write_file(in, source);
            unlink(hard.c_str());
            ASSERT_EQ(link(in.c_str(), hard.c_str()), 0);
            auto r = run({"in:" + c.in, "out:" + c.out, flags});
            EXPECT_EQ(r.exit_code, 0) << c.out << " " << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(read_file(in), c.in_after) << c.out << " " << flags;
            EXPECT_EQ(read_file(hard), c.hard_after) << c.out << " " << flags;
            struct stat st;
            ASSERT_EQ(lstat(link_name.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.out;
            EXPECT_EQ(file_names(dir.path), "hard.brix in.brix link.brix out.txt") << c.out;
        }
    }
}

// Translated in place, a run that writes no output keeps the source: a
// pass that fails, a write that fails (here under the file-size limit).
TEST_F(frame, failed_run_in_place_keeps_the_source) {
    const std::string fails = "/* the pass fails */";
    write_file(in, fails);
    auto r = run({"in:" + in, "out:" + in, "flags:2"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "find: '/*'\n");
    EXPECT_EQ(read_file(in), fails);

    std::string source;
    for (int i = 0; i < 5000; ++i) source += "R00++;\n";  // 85,000 bytes out
    write_file(in, source);
    r = run_process({"/bin/sh", "-c", "ulimit -f 16; exec \"$0\" \"$@\"", shell_program(kur_brix), "in:" + in,
                     "out:" + in, "flags:2"});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "fwrite error: '" + in + "': File too large\n");
    EXPECT_EQ(read_file(in), source);
    EXPECT_EQ(file_names(dir.path), "in.brix out.txt");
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
        auto r = run_process({"/bin/sh", "-c", "ulimit -f 16; exec \"$0\" \"$@\"", shell_program(kur_brix), "in:" + in,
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

// kur_brix started by a shell that sets the stage: redirections around
// it, a umask. "$0" is kur_brix, the rest its arguments.
t01test::process_result run_in_shell(const std::string& script, const std::vector<std::string>& args,
                                     const std::string& cwd = "") {
    std::vector<std::string> argv{"/bin/sh", "-c", script, shell_program(kur_brix)};
    argv.insert(argv.end(), args.begin(), args.end());
    t01test::process_options options;
    options.cwd = cwd;
    return run_process(argv, options);
}

#define NEED_PRIVATE_MOUNTS()                                   \
    do {                                                        \
        std::string why;                                        \
        if (!t01test::enter_private_mounts(why)) GTEST_SKIP() << why; \
    } while (0)

// A descriptor named as a file is written through that descriptor: what
// the shell put before and after stays, ">>" appends. A link that leads
// to such a name counts as that name. (flags:2: the machine's /dev is no
// test's to delete from; the deletion is tested on a private /dev below.)
TEST_F(frame, descriptor_names_are_written_through_the_descriptor) {
    write_file(in, "R00++;");
    const std::string text = "ADDI(R00,R00,1);";
    ASSERT_EQ(symlink("/dev/stdout", dir.file("to_stdout").c_str()), 0);
    ASSERT_EQ(symlink("/proc/self/fd/3", dir.file("to_fd3").c_str()), 0);
    const struct {
        const char* script;
        std::string out;
        std::string log;  // afterwards; before, "log\n"
    } cases[] = {
        {"exec \"$0\" \"$@\" >>log", "out:/dev/stdout", "log\n" + text},
        {"{ echo header; \"$0\" \"$@\"; echo footer; } >log", "out:/proc/self/fd/1", "header\n" + text + "footer\n"},
        {"exec \"$0\" \"$@\" 3>>log", "out:/dev/fd/3", "log\n" + text},
        {"exec \"$0\" \"$@\" >>log", "out:/proc/thread-self/fd/1", "log\n" + text},
        {"exec \"$0\" \"$@\" 2>>log", "out:/dev/stderr", "log\n" + text},
        {"exec \"$0\" \"$@\" >>log", "out:to_stdout", "log\n" + text},
        {"exec \"$0\" \"$@\" 3>>log", "out:to_fd3", "log\n" + text},
        // The shell's pid is kur_brix's after exec.
        {"exec \"$0\" \"$@\" out:/proc/$$/fd/1 >>log", "flags:2", "log\n" + text},
    };
    for (const auto& c : cases) {
        write_file(dir.file("log"), "log\n");
        auto r = run_in_shell(c.script, {"in:in.brix", c.out, "flags:2"}, dir.path);
        EXPECT_EQ(r.exit_code, 0) << c.out << r.err;
        EXPECT_EQ(read_file(dir.file("log")), c.log) << c.out;
    }
    // The links are links still, and no file appeared beside them.
    struct stat st;
    ASSERT_EQ(lstat(dir.file("to_stdout").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(file_names(dir.path), "in.brix log out.txt to_fd3 to_stdout");
}

// A descriptor that is not open, or open only for reading, cannot be
// written: refused before anything is.
TEST_F(frame, descriptor_that_cannot_be_written_is_refused) {
    write_file(in, "R00++;");
    for (const std::string name : {"/dev/stdin", "/dev/fd/7", "/proc/self/fd/7"}) {
        auto r = run_in_shell("exec \"$0\" \"$@\" </dev/null", {"in:" + in, "out:" + name, "flags:2"});
        EXPECT_EQ(r.exit_code, 1) << name;
        EXPECT_EQ(r.err, "fopen error: '" + name + "'\n");
    }
}

// Where no new file can be made beside the input, the output would be
// written where it stands, and a failed write would lose the only copy of
// the source: refused before anything is read or written. Here standard
// output opened on the input and named as /dev/stdout.
TEST_F(frame, input_in_place_through_a_descriptor_is_refused) {
    const std::string source = "R00++;";
    write_file(in, source);
    for (const char* name : {"out:/dev/stdout", "out:/proc/self/fd/1"}) {
        auto r = run_in_shell("exec \"$0\" \"$@\" 1<>in.brix", {"in:in.brix", name, "flags:2"}, dir.path);
        EXPECT_EQ(r.exit_code, 1) << name;
        EXPECT_EQ(r.err, "same file as infile: '" + std::string(name + 4) +
                             "' (no temporary file can be made beside it)\n");
        EXPECT_EQ(read_file(in), source) << name;
    }
}

// Down a pipe through /dev/stdout, with /dev a private copy: before and
// after, /dev/stdout is the link it was (root may remove it, and must not).
TEST_F(frame, dev_stdout_is_never_removed_or_replaced) {
    NEED_PRIVATE_MOUNTS();
    t01test::private_dev dev;
    ASSERT_EQ(dev.dev.error, "");
    write_file(in, "R00++;");
    for (const char* flags : {"flags:0", "flags:2"}) {
        auto r = run({"in:" + in, "out:/dev/stdout", flags});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "ADDI(R00,R00,1);") << flags;
        struct stat st;
        ASSERT_EQ(lstat("/dev/stdout", &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << flags;
    }
    EXPECT_EQ(file_names("/dev"), "fd stderr stdin stdout");
}

// The deletion before the run takes a file, or a link to one; a link that
// leads to a FIFO, a descriptor, or through /proc, stays.
TEST_F(frame, old_output_deleted_only_when_it_is_a_file_or_a_link_to_one) {
    write_file(in, "/* fails the pass, so nothing is written */");
    write_file(dir.file("target"), "t");
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const struct {
        std::string link_to;
        bool removed;
    } cases[] = {
        {"target", true},
        {"missing", false},
        {"fifo", false},
        {"/dev/null", false},
        {"/dev/stdout", false},
        {"/proc/self/fd/1", false},
        {"/proc/self/root" + dir.file("target"), false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(unlink(out.c_str()), 0);
        ASSERT_EQ(symlink(c.link_to.c_str(), out.c_str()), 0);
        auto r = run({"in:" + in, "out:" + out});
        EXPECT_EQ(r.exit_code, 0) << c.link_to;
        struct stat st;
        EXPECT_EQ(lstat(out.c_str(), &st) != 0, c.removed) << c.link_to;
        EXPECT_EQ(read_file(dir.file("target")), "t");
        if (c.removed) write_file(out, "");
    }
}

// With flags:2 the old output stays until the new one can take its place:
// on a file system with no inode to spare, the temporary file cannot be
// made and the run fails with the old output whole. Without flags:2 the
// deletion frees the inode the new output takes.
TEST_F(frame, no_free_inode_fails_and_keeps_the_old_output) {
    NEED_PRIVATE_MOUNTS();
    write_file(in, "R00++;");
    const std::string full = dir.file("full");
    ASSERT_EQ(mkdir(full.c_str(), 0755), 0);
    t01test::scoped_mount tmpfs("tmpfs", "", full, "nr_inodes=2,size=1m");  // the folder and one file
    ASSERT_EQ(tmpfs.error, "");
    const std::string old(30000, 'o');
    const std::string kept = full + "/out.kv";
    write_file(kept, old);
    auto r = run({"in:" + in, "out:" + kept, "flags:2"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "fopen error: '" + kept + "'\n");
    EXPECT_EQ(read_file(kept), old);
    EXPECT_EQ(file_names(full), "out.kv");

    // The input translated in place there fails alike, whole.
    write_file(kept, "R01++;");
    r = run({"in:" + kept, "out:" + kept, "flags:2"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "fopen error: '" + kept + "'\n");
    EXPECT_EQ(read_file(kept), "R01++;");
    EXPECT_EQ(file_names(full), "out.kv");

    r = run({"in:" + in, "out:" + kept});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(kept), "ADDI(R00,R00,1);");
}

// A file that cannot be renamed over (a file bound onto another) gets the
// whole new content in place; a folder that cannot be written (not even
// by root: a read-only bind) holding a file that can be, the same.
TEST_F(frame, output_that_cannot_be_renamed_over_is_copied_in_place) {
    NEED_PRIVATE_MOUNTS();
    write_file(in, "R00++;");
    const std::string source = dir.file("source");
    write_file(source, std::string(5000, 'o'));
    t01test::scoped_mount bound("bind", source, out);
    ASSERT_EQ(bound.error, "");
    auto r = run({"in:" + in, "out:" + out, "flags:2"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(out), "ADDI(R00,R00,1);");
    EXPECT_EQ(read_file(source), "ADDI(R00,R00,1);");
    EXPECT_EQ(file_names(dir.path), "in.brix out.txt source");
}

// A folder the user may not write, holding an output the user may: no
// temporary file can be made there, and the output is written in place,
// the same file still.
TEST_F(frame, folder_that_cannot_be_written_gets_the_output_in_place) {
    if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running kur_brix as another user needs root and setpriv";
    write_file(in, "R00++;");
    const std::string folder = dir.file("folder"), kept = folder + "/out.kv";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    write_file(kept, "old output, longer than the new one");
    ASSERT_EQ(chmod(kept.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    ASSERT_EQ(chmod(in.c_str(), 0644), 0);
    struct stat before;
    ASSERT_EQ(stat(kept.c_str(), &before), 0);
    auto r = run_process({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", kur_brix,
                          "in:" + in, "out:" + kept, "flags:2"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(kept), "ADDI(R00,R00,1);");
    struct stat after;
    ASSERT_EQ(stat(kept.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(file_names(folder), "out.kv");
}

// The same folder holding the input, translated in place: no temporary
// file can be made beside it, so it is refused, the source kept.
TEST_F(frame, input_in_place_in_a_folder_that_cannot_be_written_is_refused) {
    if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running kur_brix as another user needs root and setpriv";
    const std::string folder = dir.file("folder"), source = folder + "/in.brix";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    write_file(source, "R00++;");
    ASSERT_EQ(chmod(source.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    auto r = run_process({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", kur_brix,
                          "in:" + source, "out:" + source, "flags:2"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "same file as infile: '" + source + "' (no temporary file can be made beside it)\n");
    EXPECT_EQ(read_file(source), "R00++;");
    EXPECT_EQ(file_names(folder), "in.brix");
}

// An input that is a file bound over another, translated in place: it
// cannot be renamed over, and a copy in place that failed half way would
// lose the only copy, so it is refused, the source kept.
TEST_F(frame, input_in_place_that_cannot_be_renamed_over_is_refused) {
    NEED_PRIVATE_MOUNTS();
    const std::string source = dir.file("source");
    write_file(source, "R00++;");
    write_file(in, "");
    t01test::scoped_mount bound("bind", source, in);
    ASSERT_EQ(bound.error, "");
    const std::string names = file_names(dir.path);
    auto r = run({"in:" + in, "out:" + in, "flags:2"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "same file as infile: '" + in + "' (no temporary file can be made beside it)\n");
    EXPECT_EQ(read_file(source), "R00++;");
    EXPECT_EQ(file_names(dir.path), names);
}

// What replacing a file keeps: its owner, group and mode (set-id bits
// too), also when root replaces another user's file; a new output gets
// 0666 less the umask. A hard link to the old file keeps the old content:
// the replaced file is a new file.
TEST_F(frame, replaced_output_keeps_owner_group_and_mode) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    write_file(in, "R00++;");
    const struct {
        mode_t mode;
        uid_t uid;
        gid_t gid;
    } cases[] = {
        {06755, 1234, 5678},
        {0640, 0, 5678},
        {0600, 4321, 0},
        {04711, 1234, 1234},
    };
    for (const auto& c : cases) {
        write_file(out, "old output");
        ASSERT_EQ(chown(out.c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(chmod(out.c_str(), c.mode), 0);
        ASSERT_EQ(link(out.c_str(), dir.file("hard").c_str()), 0);
        auto r = run({"in:" + in, "out:" + out, "flags:2"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        struct stat st;
        ASSERT_EQ(stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.uid);
        EXPECT_EQ(st.st_gid, c.gid);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(read_file(out), "ADDI(R00,R00,1);");
        EXPECT_EQ(read_file(dir.file("hard")), "old output");
        ASSERT_EQ(unlink(dir.file("hard").c_str()), 0);
    }
    for (const auto& [mask, mode] : {std::pair{"022", 0644u}, std::pair{"027", 0640u}, std::pair{"077", 0600u}}) {
        unlink(out.c_str());
        auto r = run_in_shell(std::string("umask ") + mask + "; exec \"$0\" \"$@\"", {"in:" + in, "out:" + out});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        struct stat st;
        ASSERT_EQ(stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << mask;
    }
}

// The system calls that replace a file, in their order: the temporary
// file made private and new, its owner, then its mode, then the sync,
// then the rename.
TEST_F(frame, replacing_a_file_makes_it_whole_before_the_rename) {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is missing (scripts/setup installs it)";
    write_file(in, "R00++;");
    const std::string trace = dir.file("trace");
    const struct {
        bool old_file;
        std::vector<std::string> calls;  // behind the temporary file's creation
    } cases[] = {
        {true, {"fchown32", "fchmod", "fsync", "renameat"}},
        {false, {"fchmod", "fsync", "renameat"}},
    };
    for (const auto& c : cases) {
        if (c.old_file) write_file(out, "old output");
        else unlink(out.c_str());
        auto r = run_process({"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", "/usr/bin/strace", "-f", "-o", trace,
                              "-e", "trace=openat,fchown,fchown32,fchmod,fsync,renameat,renameat2,rename", kur_brix,
                              "in:" + in, "out:" + out, "flags:2"});
        if (r.exit_code != 0 && r.err.find("ptrace") != std::string::npos) GTEST_SKIP() << r.err;
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::ifstream lines(trace);
        std::vector<std::string> calls;
        bool created = false;
        for (std::string line; std::getline(lines, line);) {
            // "PID name(arguments) = result", the PID padded with blanks
            const std::size_t name_at = line.find_first_not_of(' ', line.find(' '));
            const std::size_t open_at = line.find('(');
            if (name_at == std::string::npos || open_at == std::string::npos) continue;  // "+++ exited with 0 +++"
            const std::string name = line.substr(name_at, open_at - name_at);
            if (!created && name == "openat" && line.find(".out.txt.") != std::string::npos) {
                created = true;
                EXPECT_NE(line.find("O_CREAT|O_EXCL"), std::string::npos) << line;
                EXPECT_NE(line.find(", 0600)"), std::string::npos) << line;
                continue;
            }
            if (created && name != "openat") calls.push_back(name == "fchown" ? "fchown32" : name);
        }
        EXPECT_TRUE(created) << read_file(trace);
        EXPECT_EQ(calls, c.calls) << read_file(trace);
        EXPECT_EQ(read_file(out), "ADDI(R00,R00,1);");
    }
}

// Whichever signal ends the run while the temporary file exists (each
// whose default action ends the process), the temporary file goes, the
// old output stays, and the run ends by that signal. An ignored signal
// stays ignored.
TEST_F(frame, ending_signal_removes_the_temporary_file) {
    T01_SKIP_UNDER_EMULATOR("ptrace: qemu-user does not let its guest trace another process's system calls");
    std::string source;
    for (int i = 0; i < 5000; ++i) source += "R00++;\n";
    write_file(in, source);
    const auto temp_exists = [&] { return file_names(dir.path).find(".tmp") != std::string::npos; };
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGRTMIN + 3}) {
        auto r = t01test::signal_when({kur_brix, "in:" + in, "out:" + out, "flags:2"}, sig, temp_exists);
        EXPECT_TRUE(r.sent) << sig;
        EXPECT_EQ(r.signal, sig);
        EXPECT_EQ(read_file(out), "old output") << sig;
        EXPECT_EQ(file_names(dir.path), "in.brix out.txt") << sig;
    }
    t01test::signal_options ignoring;
    ignoring.ignored = {SIGTERM};
    auto r = t01test::signal_when({kur_brix, "in:" + in, "out:" + out, "flags:2"}, SIGTERM, temp_exists, ignoring);
    EXPECT_TRUE(r.sent);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(out).size(), 5000u * 17);  // "ADDI(R00,R00,1);\n"
    EXPECT_EQ(file_names(dir.path), "in.brix out.txt");
}

// An output name near the limit of a path: the temporary file beside it
// is made relative to its folder, so it fits wherever the output does.
TEST_F(frame, output_name_near_the_path_limit) {
    write_file(in, "R00++;");
    std::string path = dir.path;
    const std::string part(200, 'd');
    while (path.size() + part.size() + 1 < 4090 - 8) {
        path += "/" + part;
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path.size();
    }
    const std::string name = path + "/" + std::string(4090 - path.size() - 1, 'o');
    ASSERT_EQ(name.size(), 4090u);
    for (const char* flags : {"flags:0", "flags:2"}) {
        auto r = run({"in:" + in, "out:" + name, flags});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(read_file(name), "ADDI(R00,R00,1);");
    }
    EXPECT_EQ(file_names(path), std::string(4090 - path.size() - 1, 'o'));
}

}  // namespace
