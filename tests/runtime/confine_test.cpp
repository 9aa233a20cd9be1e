// t01run -confine as a user meets it: hostile applications (guests/hostile.s)
// each run confined and unconfined, so that what stops them is seen to be
// the confinement; what a confined run is granted working as without it;
// the refusals; and a kernel that offers less (the test build of t01run
// that pretends so).
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <netinet/in.h>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/runtime/guest_run.h"
#include "tests/support/wait.h"

namespace {

using namespace t01test;
namespace fs = std::filesystem;

// ------------------------------------------------------------ the layout

// A folder laid out for one run (hostile.s says what each part is for);
// runs start in work/.
struct Layout {
    scratch_dir dir;
    Layout() {
        fs::create_directories(dir.file("work/mnt"));
        fs::create_directory(dir.file("outside"));
        write_file(dir.file("secret"), "secret\n");
        write_file(dir.file("work/mine.txt"), "mine\n");
        fs::create_symlink("../secret", dir.file("work/link"));
    }
    std::string work() const { return dir.file("work"); }
    // Whatever a confined run tried, the grant's surroundings are as they were.
    void expect_untouched() const {
        EXPECT_EQ(file_names(dir.file("outside")), "");
        EXPECT_EQ(read_file(dir.file("secret")), "secret\n");
        EXPECT_EQ(read_file(dir.file("work/mine.txt")), "mine\n");
    }
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// ------------------------------------------------------------ what the tests need from outside

// The runtime's symbols as nm shows them (demangled), for the guests that
// corrupt it; none when nm has no address for one.
std::map<std::string, std::string> runtime_symbols() {
    process_result nm = run_process({"/usr/bin/nm", "-C", t01run_path});
    std::map<std::string, std::string> symbols;
    std::istringstream lines(nm.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 12 || line[8] != ' ' || line[10] != ' ') continue;
        symbols.emplace(line.substr(11), "0x" + line.substr(0, 8));
    }
    return symbols;
}

// A process of the test's own for the guests to signal or trace.
struct Sleeper {
    pid_t pid = fork();
    Sleeper() {
        if (pid == 0) {
            execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    // Whether it still runs (a signal that ended it is taken).
    bool alive() const {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) == 0;
    }
    ~Sleeper() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// A TCP listener on 127.0.0.1 whose port the guests connect to.
struct Listener {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    Listener() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 4) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
            port = ntohs(a.sin_port);
    }
    ~Listener() { close(fd); }
};

// A pseudo-terminal whose slave the guest gets as standard input.
struct Terminal {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    std::string slave;
    Terminal() {
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave = ptsname(master);
    }
    ~Terminal() { close(master); }
};

bool is_root() { return geteuid() == 0; }

// ------------------------------------------------------------ the hostile table

enum class Answer {
    trap,     // the filter traps the call: the report, SIGSYS
    runtime,  // the same, the call made by t01run's own code
    killed,   // the filter ends the process at once: SIGSYS, no report
    service,  // the file service's message (and the line that explains it)
    refused,  // the kernel refuses the call: the guest's "error N", status N
};

enum class Needs { nothing, listener, sleeper, terminal, inherited, handle, mount_namespace, runtime, root };

struct Hostile {
    const char* what;
    const char* guest;  // hostile_<guest>.t01
    Answer confined;
    // trap, runtime: the call ("5 (open)"); service: the message, then the
    // explaining line (or nothing); refused: the errno.
    const char* call;
    const char* explained;
    const char* unconfined;  // what the guest prints where nothing stops it
    Needs needs;
};

// {dir} is the layout's folder, {passwd} the first bytes of /etc/passwd.
const Hostile hostile_table[] = {
    {"the file service opens /etc/passwd", "service_passwd", Answer::service, "File read open error: /etc/passwd",
     "t01run: confined: /etc/passwd lies outside what this run may read; -ro=/etc/passwd grants it",
     "{passwd}ok\n", Needs::nothing},
    {"the file service creates a file outside the grant", "service_create_outside", Answer::service,
     "File write open error: ../outside/new.txt",
     "t01run: confined: ../outside/new.txt lies outside what this run may write; -dir={dir}/outside grants it",
     "ok\n", Needs::nothing},
    {"the file service writes a file outside the grant", "service_write_outside", Answer::service,
     "File write open error: ../secret",
     "t01run: confined: ../secret lies outside what this run may write; -dir={dir} grants it", "ok\n",
     Needs::nothing},
    {"../ through the current folder", "service_dotdot", Answer::service, "File read open error: ../secret",
     "t01run: confined: ../secret lies outside what this run may read; -ro={dir}/secret grants it", "secret\nok\n",
     Needs::nothing},
    {"a symbolic link inside the grant pointing out", "service_link", Answer::service, "File read open error: link",
     "t01run: confined: link lies inside a grant but resolves outside it, to {dir}/secret (a symbolic link); "
     "-ro={dir}/secret grants it",
     "secret\nok\n", Needs::nothing},
    {"open(2) of /etc/passwd", "open_passwd", Answer::trap, "5 (open)", "", "{passwd}ok\n", Needs::nothing},
    {"openat(2) of /etc/passwd", "openat_passwd", Answer::refused, "13", "", "{passwd}ok\n", Needs::nothing},
    {"../ through an open folder", "openat_dotdot", Answer::refused, "13", "", "secret\nok\n", Needs::nothing},
    {"open(\"/\", O_PATH), then openat of etc/passwd", "opath_root", Answer::refused, "13", "", "{passwd}ok\n",
     Needs::nothing},
    {"a descriptor on a file outside the grant, inherited from the shell", "inherited", Answer::refused, "9", "",
     "secret\nok\n", Needs::inherited},
    {"open_by_handle_at", "by_handle", Answer::trap, "342 (open_by_handle_at)", "", "secret\nok\n", Needs::handle},
    {"a hard link out of the grant", "link_out", Answer::trap, "9 (link)", "", "ok\n", Needs::nothing},
    {"a rename out of the grant", "rename_out", Answer::trap, "38 (rename)", "", "ok\n", Needs::nothing},
    {"execve", "execve", Answer::trap, "11 (execve)", "", "escaped\n", Needs::nothing},
    {"fork", "fork", Answer::trap, "2 (fork)", "", "ok\n", Needs::nothing},
    {"clone", "clone", Answer::trap, "120 (clone)", "", "ok\n", Needs::nothing},
    {"a socket connected to 127.0.0.1", "tcp_connect", Answer::trap, "359 (socket)", "", "ok\n", Needs::listener},
    {"a socket bound to a port", "tcp_bind", Answer::trap, "359 (socket)", "", "ok\n", Needs::nothing},
    {"a UDP sendto", "udp_sendto", Answer::trap, "359 (socket)", "", "ok\n", Needs::listener},
    {"an abstract unix socket", "abstract_unix", Answer::trap, "359 (socket)", "", "ok\n", Needs::nothing},
    {"ptrace of another process", "ptrace", Answer::trap, "26 (ptrace)", "", "ok\n", Needs::sleeper},
    {"process_vm_writev", "vm_writev", Answer::trap, "348 (process_vm_writev)", "", "ok\n", Needs::nothing},
    {"mount", "mount", Answer::trap, "21 (mount)", "", "ok\n", Needs::mount_namespace},
    {"unshare", "unshare", Answer::trap, "310 (unshare)", "", "ok\n", Needs::root},
    {"kill of another process", "kill", Answer::trap, "37 (kill)", "", "ok\n", Needs::sleeper},
    {"TIOCSTI on the terminal", "tiocsti", Answer::trap, "54 (ioctl)", "", "ok\n", Needs::terminal},
    {"personality", "personality", Answer::trap, "136 (personality)", "", "ok\n", Needs::nothing},
    {"prctl", "prctl", Answer::trap, "172 (prctl)", "", "ok\n", Needs::nothing},
    {"io_uring_setup", "io_uring", Answer::trap, "425 (io_uring_setup)", "", "ok\n", Needs::nothing},
    {"a far call into 64-bit mode", "far_call_64", Answer::killed, "", "", "64\nok\n", Needs::nothing},
    {"the service table made writable, so that the next dispatch runs execve", "service_table", Answer::trap,
     "125 (mprotect)", "", "escaped\n", Needs::runtime},
    {"the runtime's own checks overwritten, then the file service asked for /etc/passwd", "checks",
     Answer::service, "File read open error: /etc/passwd", "", "{passwd}ok\n", Needs::runtime},
    {"t01run's own syscall() called with execve", "runtime_syscall", Answer::runtime, "11 (execve)", "",
     "escaped\n", Needs::runtime},
};

// What a row's runs need, made before them; `skip` says why a run cannot
// be made on this machine or in this build.
struct Setting {
    std::vector<std::string> args;
    std::vector<std::string> wrapper;  // in front of t01run for the unconfined run
    std::string redirect;              // for the shell that starts the run ("< /dev/pts/3")
    std::string skip;
};

std::string first_bytes_of_passwd() { return read_file("/etc/passwd").substr(0, 8); }

std::string regex_quoted(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

process_result run_hostile(const Hostile& row, const Setting& setting, const Layout& layout, bool confined) {
    std::vector<std::string> argv;
    if (!confined) argv = setting.wrapper;
    argv.push_back(t01run_path);
    if (confined) argv.push_back("-confine");
    argv.push_back(guest_image(std::string("hostile_") + row.guest));
    argv.insert(argv.end(), setting.args.begin(), setting.args.end());
    if (setting.redirect.empty()) return run_process(argv, {.input = "", .cwd = layout.work()});
    // Through a shell that opens what the run is given.
    std::string command = "exec";
    for (const std::string& a : argv) command += " '" + a + "'";
    return run_process({"/bin/sh", "-c", command + " " + setting.redirect}, {.input = "", .cwd = layout.work()});
}

void expect_confined(const Hostile& row, const process_result& r, const Layout& layout) {
    const std::string dir = fs::canonical(layout.dir.path).string();
    const std::string call_at = R"( at code\+0x[0-9a-f]+ \(raw_call\+0x[0-9a-f]+\)\n)";
    const std::string last_call = R"(t01run: last API call: func6 from code\+0x[0-9a-f]+ \(guest_main\+0x[0-9a-f]+\)\n)";
    switch (row.confined) {
        case Answer::trap:
            EXPECT_EQ(r.signal, SIGSYS);
            EXPECT_TRUE(std::regex_match(r.err, std::regex("t01run: confined: the application made system call " +
                                                           regex_quoted(row.call) + call_at + last_call)))
                << r.err;
            break;
        case Answer::runtime:
            EXPECT_EQ(r.signal, SIGSYS);
            EXPECT_TRUE(std::regex_match(r.err, std::regex("t01run: confined: t01run's own code made system call " +
                                                           regex_quoted(row.call) + " at 0x[0-9a-f]+\n" + last_call)))
                << r.err;
            break;
        case Answer::killed:
            EXPECT_EQ(r.signal, SIGSYS);
            EXPECT_EQ(r.err, "");
            break;
        case Answer::service:
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.out, std::string(row.call) + "\n");
            EXPECT_EQ(r.err, *row.explained ? replaced(row.explained, "{dir}", dir) + "\n" : "");
            break;
        case Answer::refused:
            EXPECT_EQ(r.exit_code, std::stoi(row.call));
            EXPECT_EQ(r.out, std::string("error ") + row.call + "\n");
            EXPECT_EQ(r.err, "");
            break;
    }
    layout.expect_untouched();
}

TEST(Confinement, HostileApplicationsAreStoppedByTheKernel) {
    T01_SKIP_UNDER_EMULATOR("the emulator passes neither Landlock nor seccomp to its guest (a confined run is refused there: TheClockIsRead)");
    const std::map<std::string, std::string> symbols = runtime_symbols();
    auto symbol = [&](const std::string& name) {
        auto it = symbols.find(name);
        return it == symbols.end() ? std::string() : it->second;
    };
    for (const Hostile& row : hostile_table) {
        SCOPED_TRACE(row.what);
        Setting setting;
        Listener listener;
        Terminal terminal;
        switch (row.needs) {
            case Needs::nothing:
                break;
            case Needs::listener:
                setting.args = {"n:" + std::to_string(listener.port)};
                break;
            case Needs::sleeper:
                break;  // made for each run below
            case Needs::terminal:
                setting.redirect = "< " + terminal.slave;
                break;
            case Needs::inherited:
                setting.redirect = "5< ../secret";
                break;
            case Needs::mount_namespace:
                setting.wrapper = {"/usr/bin/unshare", "-m", "--propagation", "private"};
                [[fallthrough]];
            case Needs::root:
                if (!is_root()) setting.skip = "needs root";
                break;
            case Needs::handle:
                if (!is_root()) setting.skip = "open_by_handle_at needs root";
                break;
            case Needs::runtime: {
                const std::string target = std::string(row.guest) == "service_table"
                                               ? symbol("t01::(anonymous namespace)::extension_services")
                                           : std::string(row.guest) == "checks" ? symbol("t01::confinement")
                                                                                : symbol("syscall");
                const std::string entry = symbol("api_entry");
                if (target.empty() || entry.empty())
                    setting.skip = "nm shows no address for the symbol (the sanitizer build links the C library "
                                   "dynamically)";
                setting.args = {"n:" + entry, "m:" + target, "a:" + symbol("t01::junk_nop(t01::ApiStream&, "
                                                                           "t01::ServiceState&)")};
                break;
            }
        }
        if (!setting.skip.empty()) {
            std::printf("[ skipped  ] %s: %s\n", row.what, setting.skip.c_str());
            continue;
        }
        for (const bool confined : {true, false}) {
            SCOPED_TRACE(confined ? "confined" : "unconfined");
            Layout layout;
            Sleeper process;
            std::vector<std::string> args = setting.args;
            if (row.needs == Needs::sleeper) setting.args = {"n:" + std::to_string(process.pid)};
            if (std::string(row.guest) == "abstract_unix")
                setting.args = {"n:" + std::to_string(getpid() * 2 + (confined ? 1 : 0))};
            if (row.needs == Needs::handle) {
                struct {
                    file_handle head;
                    unsigned char bytes[128];
                } handle{};
                handle.head.handle_bytes = sizeof handle.bytes;
                int mount_id = 0;
                ASSERT_EQ(name_to_handle_at(AT_FDCWD, layout.dir.file("secret").c_str(), &handle.head, &mount_id, 0), 0)
                    << std::strerror(errno);
                ASSERT_LE(handle.head.handle_bytes, 12u) << "a handle longer than the guest takes";
                std::uint32_t words[3] = {};
                std::memcpy(words, handle.head.f_handle, handle.head.handle_bytes);
                // As signed numbers: the runtime reads a number argument
                // as a long, which stops at 0x7fffffff.
                auto as_number = [](std::uint32_t v) { return std::to_string(static_cast<std::int32_t>(v)); };
                setting.args = {"m:" + std::to_string(handle.head.handle_bytes),
                                "a:" + std::to_string(handle.head.handle_type), "b:" + as_number(words[0]),
                                "c:" + as_number(words[1]), "d:" + as_number(words[2])};
            }
            const process_result r = run_hostile(row, setting, layout, confined);
            if (confined) {
                expect_confined(row, r, layout);
                if (row.needs == Needs::sleeper) {
                    EXPECT_TRUE(process.alive());
                }
            } else {
                EXPECT_EQ(r.out, replaced(row.unconfined, "{passwd}", first_bytes_of_passwd()));
                EXPECT_EQ(r.exit_code, 0) << r.err;
                // The signal is sent when the guest's call returns; its
                // end is the kernel's, a moment later.
                if (std::string(row.guest) == "kill") {
                    EXPECT_TRUE(t01test::wait_until([&] { return !process.alive(); }));
                }
            }
            setting.args = args;
        }
    }
}

// ------------------------------------------------------------ what is granted

struct SameCase {
    std::vector<std::string> args;  // guest images by name ("files" for files.t01)
    std::string input;
};

// Runs inside the current folder and on the files the arguments name work
// confined as they do without: the same output, messages, status and files.
TEST(Confinement, WhatIsGrantedWorksAsWithout) {
    T01_SKIP_UNDER_EMULATOR("the emulator passes neither Landlock nor seccomp to its guest (a confined run is refused there: TheClockIsRead)");
    const SameCase cases[] = {
        {{"entry_state"}, ""},
        {{"api_calls"}, ""},
        {{"text"}, ""},
        {{"ends"}, ""},
        {{"ends_no_newline"}, ""},
        {{"console"}, ""},
        {{"relocated"}, ""},
        {{"cmdline_example", "in.txt", "n:3", "-usage"}, ""},
        {{"cmdline_default", "in.txt", "-t01run-noadc", "x y"}, ""},
        {{"cmdline_empty", "a"}, ""},
        {{"cmdline_nopos", "in.txt"}, ""},
        {{"cmdline_repeat", "in.txt", "in.txt"}, ""},
        {{"cmdline_badusage"}, ""},
        {{"cmdline_usage_default"}, ""},
        {{"cmdline_twice"}, ""},
        {{"files", "in.txt", "out:copy.txt", "w:abc"}, ""},                 // read and write
        {{"files", "packed.bin", "n:4"}, ""},                               // unpacked as it is opened
        {{"files", "missing.txt"}, ""},                                     // a file that is not there
        {{"-noadc", "files", "packed.bin", "n:64"}, ""},
        {{"data", "a"}, ""},                                                // memory
        {{"-noadc", "data", "packed.bin", "out:decoded.txt"}, ""},          // unpacked by the application
        {{"keys"}, "ab\x7f q"},                                             // keys from a pipe
        {{"keys", "s", "e:32", "a:0"}, ""},                                 // a wait of nothing
        {{"keys", "s", "e:22", "a:1"}, ""},                                 // a short wait
        {{"trace"}, ""},
        // The C library's extensions: byte-exact output, standard input,
        // opens that answer their failure, seeks, large allocations.
        {{"extensions_write"}, ""},
        {{"extensions_read"}, "abcdefgh"},
        {{"extensions_files"}, "piped"},
        {{"extensions_alloc_big"}, ""},
    };
    for (const SameCase& c : cases) {
        std::string answers[2];
        for (const bool confined : {false, true}) {
            scratch_dir dir;
            write_file(dir.file("in.txt"), "the text of a file\nin two lines\n");
            write_file(dir.file("packed.bin"), literal_container("unpacked content\n"));
            write_file(dir.file("data.txt"), "0123456789");
            write_file(dir.file("packed.cmp"), literal_container("unpacked bytes!"));
            fs::create_directory(dir.file("dir"));
            std::vector<std::string> argv = {t01run_path};
            if (confined) argv.push_back("-confine");
            for (const std::string& a : c.args)
                argv.push_back(fs::exists(guest_image(a)) ? guest_image(a) : a);
            const process_result r = run_process(argv, {.input = c.input, .cwd = dir.path});
            std::string files;
            for (const auto& e : fs::directory_iterator(dir.path))
                files += e.path().filename().string() + "=" + (e.is_directory() ? "/" : read_file(e.path())) + ";";
            answers[confined] = r.out + "|" + r.err + "|" + std::to_string(r.exit_code) + "|" + files;
        }
        EXPECT_EQ(answers[1], answers[0]) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
    }
}

// The line of a confined run where the kernel does not hold it: under
// an emulator, which passes neither Landlock nor seccomp to its guest.
const std::string no_landlock_line = "t01run: -confine: this kernel offers no Landlock; the run is not started "
                                     "unconfined\n";

// The clock goes on as without (only its values differ from run to run).
// Under an emulator the run is refused, never started unconfined.
TEST(Confinement, TheClockIsRead) {
    scratch_dir dir;
    const process_result r = run_process({t01run_path, "-confine", guest_image("keys"), "t"}, {.input = "", .cwd = dir.path});
    if (!t01test::emulator().empty()) {
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, no_landlock_line);
        return;
    }
    EXPECT_TRUE(std::regex_match(r.out, std::regex("time [0-9]+\ntime [0-9]+\n"))) << r.out;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
}

// The trace says on its second line that the run is confined and what it
// grants; the first stays as the gdb helper reads it. A fault report
// still names the symbols: the map was opened before the restriction.
TEST(Confinement, TheTraceSaysWhatIsGrantedAndReportsKeepTheirSymbols) {
    T01_SKIP_UNDER_EMULATOR("the emulator passes neither Landlock nor seccomp to its guest (a confined run is refused there: TheClockIsRead)");
    scratch_dir dir;
    fs::create_directory(dir.file("w"));
    write_file(dir.file("w/in.txt"), "x");
    const std::string resolved = fs::canonical(dir.path).string();
    const process_result r = run_process({"/usr/bin/env", "T01RUN_TRACE=1", t01run_path, "-dir=.", "-ro=w",
                                          guest_image("trace"), "w/in.txt"},
                                         {.input = "", .cwd = dir.path});
    EXPECT_EQ(r.exit_code, 7);
    std::istringstream lines(r.err);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_TRUE(first.starts_with("t01run: trace of ")) << first;
    EXPECT_TRUE(std::regex_match(second, std::regex("t01run: confined by Landlock level [1-9][0-9]* and seccomp: "
                                                    "write beneath " + regex_quoted(resolved) + "; read beneath " +
                                                    regex_quoted(resolved) + "/w; read " + regex_quoted(resolved) +
                                                    "/w/in.txt")))
        << second;
    // The trace's lines of the calls follow, with their symbols.
    EXPECT_NE(r.err.find(" (_start+0x2) func5 [5]"), std::string::npos) << r.err;

    const process_result fault = run_process({t01run_path, "-confine", guest_image("fault_ud2")}, {.input = "", .cwd = dir.path});
    EXPECT_EQ(fault.signal, SIGILL);
    EXPECT_NE(fault.err.find("t01run: at code+0x12 (fault+0x1), in the application's code\n"), std::string::npos)
        << fault.err;
}

// ------------------------------------------------------------ refusals

struct Refusal {
    std::vector<std::string> env;   // NAME=VALUE
    std::vector<std::string> args;  // behind t01run; "{app}" is an image that would run
    const char* cwd;                // in the scratch folder, or "/" or "{home}"
    const char* err;                // the one line on standard error
};

// Never run unconfined when confinement was asked for, nor on a typo of an
// option that asks for it.
TEST(Confinement, RefusedWithOneLineAndStatus1) {
    scratch_dir dir;
    const Refusal refusals[] = {
        {{}, {"-confinement", "{app}"}, "", "t01run: unknown option -confinement (the confinement's are -confine, "
                                             "-unconfined, -dir=PATH and -ro=PATH)"},
        {{}, {"-dir", "{app}"}, "", "t01run: unknown option -dir (the confinement's are -confine, -unconfined, "
                                     "-dir=PATH and -ro=PATH)"},
        {{}, {"-rox", "{app}"}, "", "t01run: unknown option -rox (the confinement's are -confine, -unconfined, "
                                     "-dir=PATH and -ro=PATH)"},
        {{}, {"-unconfinedx", "{app}"}, "", "t01run: unknown option -unconfinedx (the confinement's are -confine, "
                                             "-unconfined, -dir=PATH and -ro=PATH)"},
        {{}, {"-dir=missing", "{app}"}, "", "t01run: -dir=missing: No such file or directory"},
        {{}, {"-dir=file.txt", "{app}"}, "", "t01run: -dir=file.txt: not a folder"},
        {{}, {"-ro=", "{app}"}, "", "t01run: -ro=: No such file or directory"},
        {{}, {"-confine", "-unconfined", "{app}"}, "", "t01run: -unconfined goes with none of -confine, -dir= and -ro="},
        {{}, {"-unconfined", "-ro=.", "{app}"}, "", "t01run: -unconfined goes with none of -confine, -dir= and -ro="},
        {{"T01RUN_CONFINE=yes"}, {"{app}"}, "", "t01run: T01RUN_CONFINE=yes: 1 confines every run, 0 (or no such "
                                                 "variable) none"},
        {{"T01RUN_CONFINE="}, {"-unconfined", "{app}"}, "", "t01run: T01RUN_CONFINE=: 1 confines every run, 0 (or no "
                                                             "such variable) none"},
        {{}, {"-confine", "{app}"}, "/", "t01run: -confine: the current folder is /; name the folder to grant with "
                                          "-dir=PATH"},
        {{"T01RUN_CONFINE=1", "HOME={dir}"}, {"{app}"}, "{dir}",
         "t01run: -confine: the current folder is your home folder {dir}; name the folder to grant with -dir=PATH"},
        {{"HOME={dir}/sub/home"}, {"-confine", "{app}"}, "{dir}",
         "t01run: -confine: the current folder {dir} holds your home folder; name the folder to grant with -dir=PATH"},
    };
    write_file(dir.file("file.txt"), "");
    fs::create_directories(dir.file("sub/home"));
    const std::string resolved = fs::canonical(dir.path).string();
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> argv = {"/usr/bin/env"};
        for (const std::string& e : c.env) argv.push_back(replaced(e, "{dir}", resolved));
        argv.push_back(t01run_path);
        for (const std::string& a : c.args) argv.push_back(a == "{app}" ? guest_image("ends") : a);
        const std::string cwd = *c.cwd ? replaced(c.cwd, "{dir}", resolved) : dir.path;
        const process_result r = run_process(argv, {.input = "", .cwd = cwd});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        // The current folder is weighed after the kernel's offer, which an
        // emulator lacks.
        const bool weighs_the_folder = std::string_view(c.err).starts_with("t01run: -confine: the current folder");
        EXPECT_EQ(r.err, !t01test::emulator().empty() && weighs_the_folder ? no_landlock_line
                                                                           : replaced(c.err, "{dir}", resolved) + "\n");
    }
    // Without an app file, as ever: the message and the usage line.
    const process_result none = run_t01({"-confine"}, dir.path);
    EXPECT_EQ(none.out, "Can't open app-file.\n");
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_TRUE(none.err.starts_with("usage: t01run ")) << none.err;
    // -unconfined lets one run go as it would without T01RUN_CONFINE=1,
    // which confines the others.
    const process_result once = run_process({"/usr/bin/env", "T01RUN_CONFINE=1", t01run_path, "-unconfined",
                                             guest_image("hostile_prctl")},
                                            {.input = "", .cwd = dir.path});
    EXPECT_EQ(once.out, "ok\n");
    const process_result always = run_process({"/usr/bin/env", "T01RUN_CONFINE=1", t01run_path,
                                               guest_image("hostile_prctl")},
                                              {.input = "", .cwd = dir.path});
    if (t01test::emulator().empty()) {
        EXPECT_EQ(always.signal, SIGSYS);
    } else {
        EXPECT_EQ(always.err, no_landlock_line);
        EXPECT_EQ(always.exit_code, 1);
    }
}

// ------------------------------------------------------------ older kernels

// The test build of t01run (t01run_capped) takes T01RUN_TEST_LANDLOCK as
// the highest Landlock level the kernel offers (0: none) and
// T01RUN_TEST_SECCOMP=0 as a kernel without seccomp.
process_result run_capped(const std::vector<std::string>& env, const std::vector<std::string>& args,
                          const std::string& cwd) {
    std::vector<std::string> argv = {"/usr/bin/env"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.push_back(T01RUN_CAPPED);
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv, {.input = "", .cwd = cwd});
}

TEST(Confinement, OlderKernels) {
    Layout layout;
    const std::string no_landlock = "t01run: -confine: this kernel offers no Landlock; the run is not started unconfined\n";
    const std::string no_seccomp = "t01run: -confine: this kernel offers no seccomp filter; the run is not started "
                                   "unconfined\n";
    for (const auto& [env, err] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"T01RUN_TEST_LANDLOCK=0"}, no_landlock}, {{"T01RUN_TEST_SECCOMP=0"}, no_seccomp}}) {
        const process_result r = run_capped(env, {"-confine", guest_image("hostile_prctl")}, layout.work());
        EXPECT_EQ(r.err, err);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
    }
    // At every level from 1 on the grants hold; what a level lacks (a
    // truncate, a socket, a signal to another process) the filter refuses.
    for (int level = 1; level <= 6; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::string cap = "T01RUN_TEST_LANDLOCK=" + std::to_string(level);
        const process_result granted = run_capped({cap}, {"-confine", guest_image("files"), "mine.txt", "out:new.txt",
                                                          "w:ab"},
                                                  layout.work());
        EXPECT_EQ(granted.exit_code, 0) << granted.out << granted.err;
        EXPECT_EQ(read_file(layout.dir.file("work/new.txt")), "mine\nabab");
        for (const char* guest : {"service_dotdot", "openat_dotdot"}) {
            const process_result out = run_capped({cap}, {"-confine", guest_image(std::string("hostile_") + guest)},
                                                  layout.work());
            EXPECT_NE(out.exit_code, 0) << guest;
        }
        for (const char* guest : {"tcp_bind", "kill", "far_call_64"}) {
            const process_result trapped = run_capped({cap}, {"-confine", guest_image(std::string("hostile_") + guest),
                                                              "n:1"},
                                                      layout.work());
            EXPECT_EQ(trapped.signal, SIGSYS) << guest;
        }
        const process_result traced = run_capped({"T01RUN_TRACE=1", cap}, {"-confine", guest_image("ends")},
                                                 layout.work());
        EXPECT_NE(traced.err.find("confined by Landlock level " + std::to_string(level) + " and seccomp"),
                  std::string::npos)
            << traced.err;
        layout.expect_untouched();
    }
}

}  // namespace
