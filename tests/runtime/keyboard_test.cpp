// Keys, the clock and waiting, end to end: the keys guest (guests/keys.s)
// with its input from a pipe, in a tmux pane, and on a pseudo-terminal
// whose process groups the test manages itself (stopping and continuing,
// the background).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/runtime/guest_run.h"
#include "tests/support/wait.h"

namespace {

using namespace t01test;
using namespace std::chrono_literals;

struct PipeCase {
    std::vector<std::string> args;
    std::string input;
    std::string out;
    int status;
};

// Standard input from a pipe: its bytes are the key presses.
TEST(KeysFromAPipe, CodesAndWhatIsDropped) {
    const PipeCase cases[] = {
        {{}, std::string("ab\n\x7f\t\r q"), "97 98 13 8 9 13 32 113 \n", 0},
        // Sequences go whole; a lone escape, or any other rejected byte,
        // goes alone and never takes what follows.
        {{}, "\x1b[A\x1b[1;5C\x1bOP\x1b[15~xq", "120 113 \n", 0},
        {{}, "\x1bxq", "120 113 \n", 0},
        {{}, "\x1b\x1bxq", "120 113 \n", 0},
        {{}, "\x01y\x80\xe9q", "121 113 \n", 0},
        {{}, "\x1b[\nq", "13 113 \n", 0},  // a sequence broken by a line feed
        // The end of the input: no key; waiting for one ends the run.
        {{}, "ab", "97 98 \nc_api: junk_inkey: end of input while waiting for a key\n", 1},
        {{}, "\x1b[", "c_api: junk_inkey: end of input while waiting for a key\n", 1},
        {{"p", "n:3"}, "", "0 0 0 \n", 0},
    };
    for (const PipeCase& c : cases) {
        std::vector<std::string> args = {guest_image("keys")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        process_result r = run_process([&] {
            std::vector<std::string> all = {t01run_path};
            all.insert(all.end(), args.begin(), args.end());
            return all;
        }(), {.input = c.input, .cwd = "", .timeout_s = 10});
        EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.input);
        EXPECT_EQ(r.exit_code, c.status) << testing::PrintToString(c.input);
        EXPECT_EQ(r.err, "") << testing::PrintToString(c.input);
    }
}

// Waiting for a key sleeps only while nothing arrives: a run of bytes the
// application cannot get goes as fast as it is read. One wait a byte would
// take 200 s here, far beyond the timeout.
TEST(KeysFromAPipe, RejectedBytesDoNotWaitOneByOne) {
    process_result r = run_process({t01run_path, guest_image("keys")},
                                   {.input = std::string(20000, '\x80') + "q", .cwd = "", .timeout_s = 20});
    EXPECT_EQ(r.out, "113 \n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
}

// A file's bytes are all there from the start, so polls see them in order.
TEST(KeysFromAPipe, FromAFileAndWithoutInput) {
    scratch_dir dir;
    write_file(dir.file("keys.txt"), "k\nq");
    write_file(dir.file("polls.txt"), "a\x1b[Bb\x1b");
    process_result r = run_process({"/bin/sh", "-c", t01run_path + " " + guest_image("keys") + " < keys.txt"},
                                   {.input = "", .cwd = dir.path, .timeout_s = 10});
    EXPECT_EQ(r.out, "107 13 113 \n");
    process_result polls = run_process({"/bin/sh", "-c", t01run_path + " " + guest_image("keys") + " p n:6 < polls.txt"},
                                       {.input = "", .cwd = dir.path, .timeout_s = 10});
    EXPECT_EQ(polls.out, "97 0 98 0 0 0 \n");
    process_result closed = run_process({"/bin/sh", "-c", t01run_path + " " + guest_image("keys") + " p n:2 <&-"},
                                        {.input = "", .cwd = "", .timeout_s = 10});
    EXPECT_EQ(closed.out, "0 0 \n");
    EXPECT_EQ(closed.exit_code, 0);
}

TEST(KeyStreams, BadOption) {
    scratch_dir dir;
    for (const char* option : {"1", "4", "0"}) {
        write_file(dir.file("s.t01"), stream_image(std::string("f e f f f f f f 8 b ") + option + " 0"));
        process_result r = run_t01({"s.t01"}, dir.path);
        EXPECT_EQ(r.out, std::string("c_api: junk_inkey: bad option (") + option + ")\n");
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "");
    }
}

TEST(Clock, CalendarTime) {
    const std::time_t before = std::time(nullptr);
    process_result r = run_t01({guest_image("keys"), "t"});
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(r.exit_code, 0);
    long first = 0, second = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "time %ld\ntime %ld\n", &first, &second), 2) << r.out;
    EXPECT_GE(first, static_cast<long>(before));
    EXPECT_LE(first, static_cast<long>(after));
    EXPECT_GE(second, first);
    EXPECT_LE(second, first + 1);
}

TEST(Clock, Waiting) {
    // Coarse bounds only: a wait of one second is not cut short.
    auto start = std::chrono::steady_clock::now();
    process_result r = run_t01({guest_image("keys"), "s", "e:32", "a:1"});
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.out, "slept\n");
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 20s);
    // Waits of nothing or next to nothing, exponents far outside 1..63
    // and negative amounts all come back (the run would time out).
    const std::vector<std::vector<std::string>> quick = {
        {"a:0"}, {"e:64", "a:1000"}, {"e:4000", "a:7"}, {"e:-5", "a:5"}, {"a:-1"}, {"e:0x7fffffff", "a:-9"},
    };
    for (const std::vector<std::string>& q : quick) {
        std::vector<std::string> args = {t01run_path, guest_image("keys"), "s"};
        args.insert(args.end(), q.begin(), q.end());
        process_result quick_run = run_process(args, {.input = "", .cwd = "", .timeout_s = 10});
        EXPECT_EQ(quick_run.out, "slept\n") << q[0];
        EXPECT_EQ(quick_run.exit_code, 0) << q[0];
        EXPECT_EQ(quick_run.err, "") << q[0];
    }
}

// ---------------------------------------------------------------- terminals

bool key_mode(const termios& t) {
    return (t.c_lflag & (ICANON | ECHO)) == 0 && (t.c_iflag & (ICRNL | INLCR | IGNCR)) == 0;
}

bool cooked(const termios& t) {
    return (t.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO) && (t.c_iflag & ICRNL) != 0;
}

// How far the runtime has got with the keys typed so far, as /proc shows
// it, so that a test types its next keys when the outcome no longer
// depends on how fast either side runs: the bytes it has read (after
// start-up every read is of key bytes), and whether it sleeps in its wait
// for a key, which it does only once it has dealt with all it read.
struct RuntimeProgress {
    pid_t pid;

    std::string proc(const char* name) const {
        std::ifstream f("/proc/" + std::to_string(pid) + "/" + name);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    std::uint64_t bytes_read() const {
        std::istringstream io(proc("io"));
        for (std::string key; io >> key;) {
            std::uint64_t value = 0;
            io >> value;
            if (key == "rchar:") return value;
        }
        return 0;
    }
    bool sleeps() const {
        // i386 nanosleep, clock_nanosleep, clock_nanosleep_time64.
        const long call = std::atol(proc("syscall").c_str());
        return call == 162 || call == 267 || call == 407;
    }
    // Waits until `total` bytes are read and dealt with.
    bool took(std::uint64_t total) const {
        return wait_until([&] { return bytes_read() >= total && sleeps(); });
    }
};

// A tmux pane running one shell script (bash, no job control, so the shell
// itself never touches the terminal's settings) in a scratch folder.
class TmuxPane {
public:
    scratch_dir dir;

    explicit TmuxPane(const std::string& script) {
        write_file(dir.file("tmux.conf"), "set -g status off\n");
        write_file(dir.file("run.sh"), "cd " + dir.path + "\n" + script);
        tmux({"new-session", "-d", "-x", "80", "-y", "25", "bash " + dir.file("run.sh")});
    }
    ~TmuxPane() { tmux({"kill-server"}); }

    process_result tmux(std::vector<std::string> args) {
        std::vector<std::string> all = {"/usr/bin/tmux", "-S", dir.file("tmux.sock"), "-f", dir.file("tmux.conf")};
        all.insert(all.end(), args.begin(), args.end());
        return run_process(all);
    }
    void keys(const std::vector<std::string>& keys) {
        std::vector<std::string> args = {"send-keys"};
        args.insert(args.end(), keys.begin(), keys.end());
        tmux(args);
    }
    std::string screen() { return tmux({"capture-pane", "-p"}).out; }
    bool wait_file(const std::string& name) {
        return wait_until([&] { return file_exists(dir.file(name)); });
    }
    // The pane's terminal settings as they are now.
    termios settings() {
        std::string tty = tmux({"display-message", "-p", "#{pane_tty}"}).out;
        if (!tty.empty() && tty.back() == '\n') tty.pop_back();
        termios t{};
        int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            tcgetattr(fd, &t);
            close(fd);
        }
        return t;
    }
    pid_t pid() { return static_cast<pid_t>(std::stol("0" + read_file(dir.file("pid")))); }
};

// The script: the terminal's settings before and after, the run's status.
// `options` are the runtime's, in front of the image.
std::string keys_script(const std::string& args, const std::string& guest = "keys", const std::string& options = "") {
    return "trap : INT\n"
           "stty -g > before\n"
           "bash -c 'echo $$ > pid; exec " + t01run_path + " " + options + guest_image(guest) + " " + args + "'\n"
           "echo $? > status\n"
           "stty -g > after\n"
           "stty -a > after.txt\n"
           "touch done\n"
           "sleep 60\n";
}

bool have_tmux() { return access("/usr/bin/tmux", X_OK) == 0; }

std::string first_line(const std::string& screen) { return screen.substr(0, screen.find('\n')); }

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
    return s;
}

// Alike with and without -confine: the terminal's requests are among
// those the filter lets through.
TEST(KeysInATerminal, CodesWithoutEchoAndTheTerminalRestored) {
    T01_SKIP_UNDER_EMULATOR("/proc shows the emulator's system calls (by the host's numbers), by which the test "
                            "paces its typing");
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    for (const char* options : {"", "-confine "}) {
        SCOPED_TRACE(options);
        TmuxPane pane(keys_script("", "keys", options));
        ASSERT_TRUE(wait_until([&] { return key_mode(pane.settings()); })) << "never switched to key mode";
        // Each group is typed once the runtime has dealt with the one before,
        // as many bytes as tmux sends: Escape alone, then x on its own.
        const RuntimeProgress runtime{pane.pid()};
        std::uint64_t typed = runtime.bytes_read();
        pane.keys({"a", "b", "Enter", "BSpace", "Tab", "Escape"});
        ASSERT_TRUE(runtime.took(typed += 6));
        pane.keys({"x", "Up", "F1", "Left", "PageDown"});  // x \e[A \eOP \e[D \e[6~
        ASSERT_TRUE(runtime.took(typed += 14));
        pane.keys({"q"});
        ASSERT_TRUE(pane.wait_file("done"));
        EXPECT_EQ(trimmed(first_line(pane.screen())), "97 98 13 8 9 120 113");
        EXPECT_EQ(read_file(pane.dir.file("status")), "0\n");
        EXPECT_EQ(read_file(pane.dir.file("after")), read_file(pane.dir.file("before")));
    }
}

// A confined run that the filter ends (the application switched the
// terminal to key mode, then made a call it may not) gives the terminal
// its settings back, as every other end does.
TEST(KeysInATerminal, RestoredAfterATrapOfTheConfinement) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    T01_SKIP_UNDER_EMULATOR("the emulator passes no confinement to its guest");
    TmuxPane pane(keys_script("", "hostile_key_then_trap", "-confine "));
    ASSERT_TRUE(pane.wait_file("done"));
    EXPECT_EQ(read_file(pane.dir.file("status")), std::to_string(128 + SIGSYS) + "\n");
    EXPECT_EQ(read_file(pane.dir.file("after")), read_file(pane.dir.file("before")));
    EXPECT_NE(pane.screen().find("t01run: confined: the application made system call 11 (execve)"), std::string::npos)
        << pane.screen();
}

TEST(KeysInATerminal, NoKeysNoChange) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane(keys_script("s e:32 a:1"));
    ASSERT_TRUE(wait_until([&] { return file_exists(pane.dir.file("pid")); }));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(cooked(pane.settings()));
    ASSERT_TRUE(pane.wait_file("done"));
    EXPECT_EQ(read_file(pane.dir.file("after")), read_file(pane.dir.file("before")));
}

// The unfinished guests write "abcdef" to a file (the call answers 6),
// then wait for a key: the six bytes are in the file afterwards too.
TEST(KeysInATerminal, RestoredWhenSignalsAndFaultsEndTheRun) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    struct Ending {
        const char* what;
        std::string args;
        int signal;        // sent to the runtime, or 0
        const char* keys;  // typed, or null
        std::string status;
        std::string guest = "keys";
    } endings[] = {
        {"Ctrl-C", "", 0, "C-c", "130\n"},
        {"SIGTERM", "", SIGTERM, nullptr, "143\n"},
        {"SIGHUP", "", SIGHUP, nullptr, "129\n"},
        {"SIGQUIT", "", SIGQUIT, nullptr, "131\n"},
        {"SIGPIPE", "", SIGPIPE, nullptr, "141\n"},
        {"fault", "f", 0, "a", "139\n"},
        {"breakpoint", "i", 0, "a", "133\n"},
        {"SIGUSR1", "", SIGUSR1, nullptr, "138\n"},
        {"SIGALRM", "", SIGALRM, nullptr, "142\n"},
        {"SIGXCPU", "", SIGXCPU, nullptr, "152\n"},
        {"SIGRTMIN+1", "", SIGRTMIN + 1, nullptr, std::to_string(128 + SIGRTMIN + 1) + "\n"},
        {"Ctrl-C, written", "", 0, "C-c", "130\n", "unfinished_key"},
        {"SIGTERM, written", "", SIGTERM, nullptr, "143\n", "unfinished_key"},
        {"SIGHUP, written", "", SIGHUP, nullptr, "129\n", "unfinished_key"},
        {"fault, written", "", 0, "a", "139\n", "unfinished_key_null_write"},
    };
    std::string not_run;
    for (const Ending& e : endings) {
        if (emulator_renumbers(e.signal)) {
            not_run += std::string(" ") + e.what;
            continue;
        }
        TmuxPane pane(keys_script(e.args, e.guest));
        ASSERT_TRUE(wait_until([&] { return key_mode(pane.settings()); })) << e.what;
        if (e.signal != 0) kill(pane.pid(), e.signal);
        if (e.keys != nullptr) pane.keys({e.keys});
        ASSERT_TRUE(pane.wait_file("done")) << e.what;
        EXPECT_EQ(read_file(pane.dir.file("status")), e.status) << e.what;
        EXPECT_EQ(read_file(pane.dir.file("after")), read_file(pane.dir.file("before"))) << e.what;
        EXPECT_TRUE(cooked(pane.settings())) << e.what;
        // As stty shows them in the pane afterwards: echo and canonical
        // input are on again.
        std::istringstream words(read_file(pane.dir.file("after.txt")));
        std::set<std::string> flags{std::istream_iterator<std::string>(words), {}};
        EXPECT_TRUE(flags.count("echo") && flags.count("icanon")) << e.what;
        if (e.guest != "keys") {
            EXPECT_EQ(read_file(pane.dir.file("written.txt")), "abcdef") << e.what;
        }
    }
    if (!not_run.empty())
        T01_SKIP_UNDER_EMULATOR("the shell sees a real-time signal's end by the host's number; not run:" << not_run);
}

// ---------------------------------------------------------------- job control

// The runtime on a pseudo-terminal in a process group of its own, under a
// small job-control leader in the child: the leader reports the job's pid,
// then stops and the end ('S', then 'E' and the status byte), and on
// request continues the job in the foreground ('C') or brings it there
// ('F').
struct PtyJob {
    int master = -1;
    int to_leader = -1;
    int from_leader = -1;
    pid_t leader = -1;
    pid_t runtime = -1;
    termios start{};

    PtyJob(const std::vector<std::string>& args, bool foreground) {
        int down[2], up[2];
        EXPECT_EQ(pipe(down), 0);
        EXPECT_EQ(pipe(up), 0);
        cfmakeraw(&start);
        start.c_iflag = ICRNL | IXON;
        start.c_oflag = OPOST | ONLCR;
        start.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
        start.c_cflag = CS8 | CREAD;
        start.c_cc[VINTR] = 3;
        start.c_cc[VSUSP] = 26;
        start.c_cc[VEOF] = 4;
        cfsetspeed(&start, B38400);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        leader = forkpty(&master, nullptr, &start, nullptr);
        if (leader == 0) lead(argv, foreground, down[0], up[1]);
        close(down[0]);
        close(up[1]);
        to_leader = down[1];
        from_leader = up[0];
        EXPECT_EQ(read(from_leader, &runtime, sizeof runtime), static_cast<ssize_t>(sizeof runtime));
    }
    ~PtyJob() {
        if (leader > 0) {
            kill(leader, SIGKILL);
            waitpid(leader, nullptr, 0);
        }
        for (int fd : {master, to_leader, from_leader})
            if (fd >= 0) close(fd);
    }

    [[noreturn]] static void lead(std::vector<char*>& argv, bool foreground, int commands, int reports) {
        sigset_t ttou;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        pid_t job = fork();
        if (job == 0) {
            setpgid(0, 0);
            if (foreground) {
                sigprocmask(SIG_BLOCK, &ttou, nullptr);
                tcsetpgrp(0, getpid());
                sigprocmask(SIG_UNBLOCK, &ttou, nullptr);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        setpgid(job, job);
        if (write(reports, &job, sizeof job) != static_cast<ssize_t>(sizeof job)) _exit(1);
        sigprocmask(SIG_BLOCK, &ttou, nullptr);  // the leader gives the terminal away from the background
        for (;;) {
            pollfd p{commands, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char c;
                if (read(commands, &c, 1) == 1) {
                    tcsetpgrp(0, job);
                    if (c == 'C') kill(-job, SIGCONT);
                }
            }
            int status;
            pid_t r = waitpid(job, &status, WUNTRACED | WNOHANG);
            if (r != job) continue;
            if (WIFSTOPPED(status)) {
                if (write(reports, "S", 1) != 1) _exit(1);
                continue;
            }
            char end[2] = {'E', static_cast<char>(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status))};
            if (write(reports, end, 2) != 2) _exit(1);
            _exit(0);
        }
    }

    termios settings() const {
        termios t{};
        tcgetattr(master, &t);
        return t;
    }
    bool same_as_start(const termios& t) const {
        return t.c_iflag == start.c_iflag && t.c_oflag == start.c_oflag && t.c_lflag == start.c_lflag &&
               t.c_cc[VMIN] == start.c_cc[VMIN] && t.c_cc[VTIME] == start.c_cc[VTIME];
    }
    void type(const std::string& s) const { EXPECT_EQ(write(master, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
    void command(char c) const { EXPECT_EQ(write(to_leader, &c, 1), 1); }
    // The leader's next report, or 0 after five seconds.
    char report() const {
        pollfd p{from_leader, POLLIN, 0};
        char c = 0;
        if (poll(&p, 1, 5000) > 0 && read(from_leader, &c, 1) != 1) c = 0;
        return c;
    }
    int exit_status() const {
        char s = 0;
        return read(from_leader, &s, 1) == 1 ? static_cast<unsigned char>(s) : -1;
    }
    // What the job wrote to the terminal so far.
    std::string output() const {
        std::string out;
        char buf[4096];
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) break;
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
};

TEST(KeysOnAPseudoTerminal, StopAndContinue) {
    PtyJob job({t01run_path, guest_image("keys")}, true);
    ASSERT_TRUE(wait_until([&] { return key_mode(job.settings()); })) << "never switched to key mode";
    job.type("\x1a");  // Ctrl-Z: SIGTSTP from the terminal
    ASSERT_EQ(job.report(), 'S');
    EXPECT_TRUE(job.same_as_start(job.settings())) << "not restored for the stop";
    job.command('C');
    ASSERT_TRUE(wait_until([&] { return key_mode(job.settings()); })) << "not switched again after SIGCONT";
    job.type("z\rq");
    ASSERT_EQ(job.report(), 'E');
    EXPECT_EQ(job.exit_status(), 0);
    EXPECT_EQ(job.output(), "122 13 113 \r\n");
    EXPECT_TRUE(job.same_as_start(job.settings()));
}

// The rest of a cursor key that arrives after the runtime has read its
// escape byte goes with it; so does everything typed along with a key that
// is dropped. Each group is typed once the runtime has dealt with the one
// before, which leaves only its own wait for the rest of a sequence (100
// ms) to timing: an attempt in which typing the rest took that long says
// nothing, and is made again.
TEST(KeysOnAPseudoTerminal, LateSequencesAndTypeAhead) {
    T01_SKIP_UNDER_EMULATOR("/proc shows the emulator's system calls (by the host's numbers), by which the test "
                            "paces its typing");
    for (int attempt = 0; attempt < 3; ++attempt) {
        PtyJob job({t01run_path, guest_image("keys")}, true);
        ASSERT_TRUE(wait_until([&] { return key_mode(job.settings()); }));
        const RuntimeProgress runtime{job.runtime};
        const std::uint64_t start = runtime.bytes_read();
        const auto escape_typed = std::chrono::steady_clock::now();
        job.type("\x1b");
        ASSERT_TRUE(wait_until([&] { return runtime.bytes_read() > start; }));
        job.type("[B");
        const bool in_time = std::chrono::steady_clock::now() - escape_typed < 100ms;
        ASSERT_TRUE(runtime.took(start + 3));
        job.type("\x01yz");  // a rejected key and what came with it
        ASSERT_TRUE(runtime.took(start + 6));
        job.type("q");
        ASSERT_EQ(job.report(), 'E');
        if (!in_time) continue;
        EXPECT_EQ(job.output(), "113 \r\n");
        return;
    }
    GTEST_SKIP() << "too busy to type the rest of a sequence within 100 ms";
}

TEST(KeysOnAPseudoTerminal, TheBackgroundLeavesTheTerminalAlone) {
    PtyJob job({t01run_path, guest_image("keys")}, false);
    std::this_thread::sleep_for(500ms);  // waiting for a key in the background all along
    EXPECT_TRUE(job.same_as_start(job.settings()));
    job.command('F');
    ASSERT_TRUE(wait_until([&] { return key_mode(job.settings()); })) << "not switched in the foreground";
    job.type("q");
    ASSERT_EQ(job.report(), 'E');
    EXPECT_EQ(job.exit_status(), 0);
    EXPECT_EQ(job.output(), "113 \r\n");
    EXPECT_TRUE(job.same_as_start(job.settings()));
}

}  // namespace
