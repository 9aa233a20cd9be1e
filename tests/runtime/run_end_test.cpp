// The end of a run as a user sees it when an output cannot take its bytes:
// a file the application wrote without checking (on /dev/full, or cut by a
// file size limit), and standard output on /dev/full. The bytes lost are
// reported and the run ends with status 1, however the application ended.
// And the bytes an application was told were written, when a signal or a
// fault ends the run instead of the application.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/runtime/guest_run.h"
#include "tests/support/wait.h"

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

// ---------------------------------------------------------------- ends by a signal

// t01run on a guest image in a folder of its own, running on while the test
// acts on it, started as a shell starts a command: every signal at its
// default action and none blocked. Standard input is a pipe that the test
// holds open and never writes (a key wait waits for ever), standard output
// and standard error go to files. A name given as `fifo` is made a FIFO in
// the folder first, its reading end held open by the test.
struct RunningGuest {
    scratch_dir dir;
    pid_t pid = -1;
    int keys = -1;
    int fifo_reader = -1;
    int status = 0;

    explicit RunningGuest(const std::string& image, const std::string& fifo = "") {
        if (!fifo.empty()) {
            EXPECT_EQ(mkfifo(dir.file(fifo).c_str(), 0644), 0);
            fifo_reader = open(dir.file(fifo).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
        int in[2];
        EXPECT_EQ(pipe(in), 0);
        const int out = open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_TRUE(out >= 0 && err >= 0);
        pid = fork();
        if (pid == 0) {
            for (int sig = 1; sig < NSIG; ++sig) std::signal(sig, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            dup2(in[0], 0);
            dup2(out, 1);
            dup2(err, 2);
            close(in[1]);
            if (chdir(dir.path.c_str()) != 0) _exit(126);
            execl(t01run_path.c_str(), t01run_path.c_str(), image.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out);
        close(err);
        keys = in[1];
    }
    ~RunningGuest() {
        if (pid > 0 && !ended()) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(keys);
        if (fifo_reader >= 0) close(fifo_reader);
    }
    RunningGuest(const RunningGuest&) = delete;
    RunningGuest& operator=(const RunningGuest&) = delete;

    std::string out() const { return read_file(dir.file("out")); }
    // What has come out of the FIFO so far.
    std::string from_fifo() const {
        std::string bytes;
        char buffer[4096];
        for (ssize_t n; (n = read(fifo_reader, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
        return bytes;
    }
    std::string err() const { return without_emulator_lines(read_file(dir.file("err"))); }
    bool said(const std::string& text) {
        return wait_until([&] { return out() == text; });
    }
    bool ended() {
        if (pid < 0) return true;
        if (waitpid(pid, &status, WNOHANG) != pid) return false;
        pid = -1;
        return true;
    }
    // The signal that ended the run; 0 when it exited, -1 when it has not
    // ended within the limit.
    int end_signal() {
        if (!wait_until([&] { return ended(); }, std::chrono::milliseconds(10000))) return -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
};

// The unfinished guest has written "abcdef" (the call answered 6) and
// waits, asleep or for a key; every signal whose default action ends the
// process ends it, and the six bytes are in the file.
TEST(EndsByASignal, TheWrittenBytesAreInTheFile) {
    const struct {
        const char* guest;
        int signal;
    } cases[] = {
        {"unfinished_sleep", SIGTERM}, {"unfinished_key", SIGTERM},   {"unfinished_sleep", SIGINT},
        {"unfinished_key", SIGHUP},    {"unfinished_key", SIGQUIT},   {"unfinished_sleep", SIGUSR1},
        {"unfinished_sleep", SIGUSR2}, {"unfinished_sleep", SIGALRM}, {"unfinished_key", SIGPIPE},
        {"unfinished_sleep", SIGXCPU}, {"unfinished_key", SIGRTMIN + 3}, {"unfinished_sleep", SIGRTMAX},
    };
    std::string not_run;
    for (const auto& c : cases) {
        const std::string what = std::string(c.guest) + " " + strsignal(c.signal);
        if (emulator_cannot_send(c.signal)) {
            not_run += " " + what + ";";
            continue;
        }
        RunningGuest run(guest_image(c.guest));
        ASSERT_TRUE(run.said("wrote 6\n")) << what << ": " << run.out();
        kill(run.pid, c.signal);
        EXPECT_EQ(run.end_signal(), c.signal) << what;
        EXPECT_EQ(read_file(run.dir.file("written.txt")), "abcdef") << what;
        EXPECT_EQ(run.err(), "") << what;
    }
    if (!not_run.empty()) T01_SKIP_UNDER_EMULATOR("the emulator has no such signal; not run:" << not_run);
}

// The same into a FIFO, whose reader is there but reads only after the end.
TEST(EndsByASignal, TheWrittenBytesReachAPipe) {
    for (int sig : {SIGTERM, SIGHUP}) {
        RunningGuest run(guest_image("unfinished_sleep"), "written.txt");
        ASSERT_TRUE(run.said("wrote 6\n")) << run.out();
        kill(run.pid, sig);
        EXPECT_EQ(run.end_signal(), sig);
        EXPECT_EQ(run.from_fifo(), "abcdef") << strsignal(sig);
    }
}

// A pipe whose reader has stopped reading: the stream's writes wait for it
// once it is full, and a signal still ends the run at once, the pipe
// holding whole words from 0 on.
TEST(EndsByASignal, AStuckPipeDoesNotHoldItUp) {
    RunningGuest run(guest_image("unfinished_stream"), "words.bin");
    const int capacity = fcntl(run.fifo_reader, F_GETPIPE_SZ);
    ASSERT_GT(capacity, 4000);
    const std::size_t before_full = static_cast<std::size_t>(capacity) / 4 / 100;  // dots the pipe takes
    ASSERT_TRUE(wait_until([&] { return run.out().size() >= std::strlen("wrote 6\n") + before_full - 10; }));
    kill(run.pid, SIGTERM);
    ASSERT_EQ(run.end_signal(), SIGTERM);
    const std::string words = run.from_fifo();
    ASSERT_GE(words.size(), 4 * 100 * (before_full - 10));
    ASSERT_EQ(words.size() % 4, 0u);
    for (std::size_t i = 0; i < words.size() / 4; ++i) {
        std::uint32_t word = 0;
        std::memcpy(&word, words.data() + 4 * i, 4);
        ASSERT_EQ(word, i);
    }
}

// A fault ends the run with its report and its signal, and the written
// bytes are in the file: in the application's own code, and in t01run's
// own code while it serves a call the application passed a bad pointer.
TEST(EndsByAFault, TheWrittenBytesAreInTheFile) {
    const struct {
        const char* guest;
        int signal;
        const char* report;  // its first line
    } cases[] = {
        {"unfinished_null_write", SIGSEGV, "t01run: SIGSEGV (SEGV_MAPERR) at address 0x0\n"},
        {"unfinished_ud2", SIGILL, "t01run: SIGILL (ILL_ILLOPN)\n"},
        {"unfinished_bad_pointer", SIGSEGV, "t01run: SIGSEGV (SEGV_MAPERR) at address 0x10\n"},
    };
    for (const auto& c : cases) {
        scratch_dir dir;
        process_result r = run_t01({guest_image(c.guest)}, dir.path);
        EXPECT_EQ(r.out, "wrote 6\n") << c.guest;
        EXPECT_EQ(r.signal, c.signal) << c.guest;
        EXPECT_EQ(r.err.substr(0, std::strlen(c.report)), c.report) << c.guest;
        EXPECT_EQ(read_file(dir.file("written.txt")), "abcdef") << c.guest;
    }
}

// A signal at any moment of a stream of writes: the file holds the words
// the guest wrote, 0, 1, 2, ... each once and whole, and at least as many
// as the calls answered before its last "." (the moments are random, so
// some fall into the writes of a full buffer).
TEST(EndsByASignal, MidStreamEveryWordOnceAndWhole) {
    std::mt19937 random(20);
    for (int round = 0; round < 20; ++round) {
        RunningGuest run(guest_image("unfinished_stream"));
        ASSERT_TRUE(wait_until([&] { return run.out().size() > 8; }));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        kill(run.pid, SIGTERM);
        ASSERT_EQ(run.end_signal(), SIGTERM);
        const std::size_t answered = 100 * (run.out().size() - std::strlen("wrote 6\n"));
        const std::string words = read_file(run.dir.file("words.bin"));
        ASSERT_GE(words.size() / 4, answered) << "round " << round;
        ASSERT_EQ(words.size() % 4, 0u) << "round " << round << ": a word cut, " << words.size() << " bytes";
        for (std::size_t i = 0; i < words.size() / 4; ++i) {
            std::uint32_t word = 0;
            std::memcpy(&word, words.data() + 4 * i, 4);
            ASSERT_EQ(word, i) << "round " << round << ", word " << i << " of " << words.size() / 4;
        }
    }
}

}  // namespace
