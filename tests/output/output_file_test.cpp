// t01_output between its steps: the old output stays whole until the commit,
// a discard leaves it as it was, and only a regular file is written beside
// and renamed; anything else is written in place.
#include <gtest/gtest.h>

#include <filesystem>

#include <csignal>
#include <cstddef>
#include <functional>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "output/output_file.h"
#include "tests/support/process.h"

namespace {

using t01test::file_exists;
using t01test::read_file;
using t01test::write_file;

TEST(OutputFile, OldOutputStaysWholeUntilTheCommit) {
    t01test::scratch_dir dir;
    const std::string out = dir.file("out");
    for (bool commit : {true, false}) {
        write_file(out, "old");
        output::OutputFile file;
        ASSERT_TRUE(output::output_open(file, out.c_str()));
        ASSERT_FALSE(file.temp_name.empty());
        EXPECT_EQ(file.temp_name.rfind(".out.", 0), 0u) << file.temp_name;  // beside it
        EXPECT_TRUE(file_exists(dir.file(file.temp_name)));
        ASSERT_TRUE(output::output_write(file, "new", 3));
        EXPECT_EQ(read_file(out), "old");
        const std::string temp = dir.file(file.temp_name);
        if (commit) {
            ASSERT_TRUE(output::output_commit(file));
        } else {
            output::output_discard(file);
        }
        EXPECT_EQ(read_file(out), commit ? "new" : "old");
        EXPECT_FALSE(file_exists(temp));
    }
}

TEST(OutputFile, WhatIsNoRegularFileIsWrittenInPlace) {
    output::OutputFile file;
    ASSERT_TRUE(output::output_open(file, "/dev/null"));
    EXPECT_TRUE(file.temp_name.empty());
    EXPECT_TRUE(output::output_write(file, "x", 1));
    EXPECT_TRUE(output::output_commit(file));

    ASSERT_TRUE(output::output_open(file, "/dev/full"));
    EXPECT_FALSE(output::output_write(file, "x", 1));
    EXPECT_EQ(file.failed, output::OutputStep::write);
    EXPECT_EQ(file.error, ENOSPC);
    struct stat st;
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A failed open must record both the step and the errno. The path "missing/" gives EISDIR although
// no such directory exists, because of its trailing slash.
TEST(OutputFile, NamesThatCannotBeCreated) {
    t01test::scratch_dir dir;
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {"", ENOENT},
        {dir.file("missing/out"), ENOENT},
        {dir.file("missing/"), EISDIR},
        {dir.path, EISDIR},
    };
    for (const auto& c : cases) {
        output::OutputFile file;
        EXPECT_FALSE(output::output_open(file, c.path.c_str())) << c.path;
        EXPECT_EQ(file.failed, output::OutputStep::create) << c.path;
        EXPECT_EQ(file.error, c.error) << c.path;
    }
}

TEST(OutputFile, SameFileFollowsLinks) {
    t01test::scratch_dir dir;
    const std::string a = dir.file("a");
    write_file(a, "a");
    write_file(dir.file("b"), "b");
    // The target "a" is resolved from the link's own directory, so the test does not depend on the
    // working directory.
    ASSERT_EQ(symlink("a", dir.file("sym").c_str()), 0);
    ASSERT_EQ(link(a.c_str(), dir.file("hard").c_str()), 0);
    const struct {
        std::string other;
        bool same;
    } cases[] = {
        {a, true},
        {dir.path + "/./a", true},
        {dir.file("sym"), true},
        {dir.file("hard"), true},
        {dir.file("b"), false},
        {dir.file("missing"), false},
    };
    // Both argument orders are tried, which puts the missing file on either side.
    for (const auto& c : cases) {
        EXPECT_EQ(output::same_file(a.c_str(), c.other.c_str()), c.same) << c.other;
        EXPECT_EQ(output::same_file(c.other.c_str(), a.c_str()), c.same) << c.other;
    }
    // Writing to a device loses nothing, whatever reads from it.
    EXPECT_FALSE(output::same_file("/dev/null", "/dev/null"));
}

// Runs `body` in a child process (what it changes about the process, a
// filter or a signal, stays there); answers its wait status.
int in_child(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Makes renameat2 fail with EINVAL, as on a file system that cannot
// exchange two names.
void refuse_renameat2() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{4, filter};
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) _exit(99);
}

// Two outputs put in place together: when the second rename fails (its
// name became a folder that is not empty), the first is put back: the old
// file, or no file where there was none. Also where the file system
// cannot exchange two names.
TEST(OutputFile, SecondRenameThatFailsPutsTheFirstBack) {
    t01test::scratch_dir dir;
    const std::string a = dir.file("a"), b = dir.file("b");
    for (bool exchange : {true, false}) {
        if (!exchange)
            T01_SKIP_UNDER_EMULATOR("qemu-user installs no seccomp filter for its guest (the exchange cases ran)");
        for (bool a_existed : {true, false}) {
            for (bool second_fails : {true, false}) {
                SCOPED_TRACE(std::string(exchange ? "exchange" : "no exchange") + (a_existed ? ", a old" : ", a new") +
                             (second_fails ? ", b fails" : ""));
                if (a_existed) write_file(a, "old a");
                write_file(b, "old b");
                const int status = in_child([&] {
                    if (!exchange) refuse_renameat2();
                    output::OutputFile fa, fb;
                    if (!output::output_open(fa, a.c_str()) || !output::output_open(fb, b.c_str())) return 2;
                    if (!output::output_write(fa, "new a", 5) || !output::output_write(fb, "new b", 5)) return 3;
                    if (second_fails) {
                        unlink(b.c_str());
                        mkdir(b.c_str(), 0755);
                        write_file(b + "/x", "x");
                    }
                    output::OutputFile* both[] = {&fa, &fb};
                    const bool done = output::output_commit_all(both);
                    if (done == second_fails) return 4;
                    if (second_fails && (fb.failed != output::OutputStep::rename || fa.failed != output::OutputStep::none))
                        return 5;
                    return 0;
                });
                ASSERT_TRUE(WIFEXITED(status));
                EXPECT_EQ(WEXITSTATUS(status), 0);
                if (second_fails) {
                    EXPECT_EQ(file_exists(a), a_existed);
                    if (a_existed) {
                        EXPECT_EQ(read_file(a), "old a");
                    }
                    EXPECT_EQ(read_file(b + "/x"), "x");
                    std::filesystem::remove_all(b);
                } else {
                    EXPECT_EQ(read_file(a), "new a");
                    EXPECT_EQ(read_file(b), "new b");
                }
                EXPECT_EQ(t01test::file_names(dir.path), !second_fails ? "a b" : a_existed ? "a" : "");  // no temporary file
                unlink(a.c_str());
                unlink(b.c_str());
            }
        }
    }
}

// A signal that ends the process removes the temporary file first; one
// the process ignores, or handles itself, stays so.
TEST(OutputFile, EndingSignalRemovesTheTemporaryFile) {
    t01test::scratch_dir dir;
    const std::string out = dir.file("out");
    write_file(out, "old");
    static volatile sig_atomic_t handled = 0;
    const struct {
        void (*disposition)(int);
        bool ends;
    } cases[] = {
        {SIG_DFL, true},
        {SIG_IGN, false},
        {[](int) { handled = 1; }, false},
    };
    std::string not_run;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGUSR2, SIGRTMAX}) {
        if (t01test::emulator_cannot_send(sig)) {
            not_run += " " + std::to_string(sig);
            continue;
        }
        for (const auto& c : cases) {
            const int status = in_child([&] {
                signal(sig, c.disposition);
                output::OutputFile file;
                if (!output::output_open(file, out.c_str()) || !output::output_write(file, "new", 3)) return 2;
                raise(sig);
                if (c.disposition != SIG_IGN && !handled) return 3;
                return output::output_commit(file) ? 0 : 4;
            });
            if (c.ends) {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
                EXPECT_EQ(read_file(out), "old");
            } else {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sig;
                EXPECT_EQ(read_file(out), "new");
            }
            EXPECT_EQ(t01test::file_names(dir.path), "out") << sig;
            write_file(out, "old");
        }
    }
    if (!not_run.empty()) T01_SKIP_UNDER_EMULATOR("the emulator has no such signal; not run:" << not_run);
}

}  // namespace
