// The benchmarks' starter: a small process that holds nothing but the
// commands it runs, so that every program measured, ours and the peers
// alike, is started the same way (posix_spawn from here) and pays the
// same start-up. A benchmark that holds a corpus of tens of MiB starts
// this one and reads its report (bench/rounds.h).
//
//   spawn_rounds --runs N [--warmup] JOBFILE   N timed rounds
//   spawn_rounds --parallel N JOBFILE          untimed, N commands at a time
//
// JOBFILE holds one command per line, its fields separated by tabs: the
// file for standard input, the file for standard output (created or
// truncated), then the program and its arguments. A program without '/'
// is looked for in PATH once, before the first run.
//
// Timed: every round runs each command once, in file order in even rounds
// and backwards in odd ones, so that neither side always runs behind the
// other; `--warmup` runs them all once first, unreported. Each run is one
// line on standard output: round, command index, wall seconds (from before
// the spawn to after the wait), and the peak resident set in KiB.
//
// A command that cannot be started, or that ends other than with status
// 0, ends this program with status 1 and a message naming it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
    std::string in, out;
    std::vector<std::string> args;
    std::vector<char*> argv;  // into args, null-terminated
};

[[noreturn]] void fail(const std::string& what, const std::string& detail) {
    std::fprintf(stderr, "spawn_rounds: %s%s\n", what.c_str(), detail.c_str());
    std::exit(1);
}

std::string joined(const Command& c) {
    std::string s;
    for (const std::string& a : c.args) s += (s.empty() ? "" : " ") + a;
    return s;
}

std::string in_path(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= dirs.size();) {
        std::size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(at, end - at) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    fail("not found in PATH: ", program);
}

std::vector<Command> read_jobs(const char* file) {
    std::FILE* f = std::fopen(file, "r");
    if (!f) fail("cannot read ", file);
    std::vector<Command> jobs;
    char* line = nullptr;
    std::size_t cap = 0;
    ssize_t n;
    while ((n = getline(&line, &cap, f)) > 0) {
        std::string text(line, static_cast<std::size_t>(n));
        if (text.back() == '\n') text.pop_back();
        std::vector<std::string> fields;
        for (std::size_t at = 0;;) {
            const std::size_t tab = text.find('\t', at);
            fields.push_back(text.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        if (fields.size() < 3) fail("a command needs input, output and program: ", text);
        Command c;
        c.in = fields[0];
        c.out = fields[1];
        c.args.assign(fields.begin() + 2, fields.end());
        c.args[0] = in_path(c.args[0]);
        jobs.push_back(std::move(c));
    }
    std::free(line);
    std::fclose(f);
    for (Command& c : jobs) {
        for (std::string& a : c.args) c.argv.push_back(a.data());
        c.argv.push_back(nullptr);
    }
    return jobs;
}

pid_t start(const Command& c) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, c.in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, c.argv[0], &actions, nullptr, c.argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) fail("cannot start: ", joined(c) + ": " + std::strerror(err));
    return pid;
}

void check_status(const Command& c, int status) {
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("failed (status " + std::to_string(status) + "): ", joined(c));
}

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One timed run: seconds, and the peak resident set in KiB.
double run_once(const Command& c, long& max_rss_kib) {
    const double t0 = now();
    const pid_t pid = start(c);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) fail("lost a child: ", joined(c));
    const double seconds = now() - t0;
    check_status(c, status);
    max_rss_kib = usage.ru_maxrss;
    return seconds;
}

void run_rounds(const std::vector<Command>& jobs, int runs, bool warmup) {
    long rss = 0;
    if (warmup)
        for (const Command& c : jobs) run_once(c, rss);
    const int n = static_cast<int>(jobs.size());
    for (int r = 0; r < runs; ++r)
        for (int k = 0; k < n; ++k) {
            const int j = r % 2 == 0 ? k : n - 1 - k;
            const double s = run_once(jobs[static_cast<std::size_t>(j)], rss);
            std::printf("%d\t%d\t%.9f\t%ld\n", r, j, s, rss);
        }
}

void run_parallel(const std::vector<Command>& jobs, int width) {
    std::vector<std::pair<pid_t, std::size_t>> running;
    std::size_t next = 0;
    while (next < jobs.size() || !running.empty()) {
        while (next < jobs.size() && static_cast<int>(running.size()) < width) {
            running.emplace_back(start(jobs[next]), next);
            ++next;
        }
        int status = 0;
        const pid_t pid = wait(&status);
        if (pid < 0) fail("lost the children: ", std::strerror(errno));
        for (std::size_t i = 0; i < running.size(); ++i)
            if (running[i].first == pid) {
                check_status(jobs[running[i].second], status);
                running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 0, width = 0;
    bool warmup = false;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
        else if (a == "--parallel" && i + 1 < argc) width = std::atoi(argv[++i]);
        else if (a == "--warmup") warmup = true;
        else file = argv[i];
    }
    if (!file || (runs > 0) == (width > 0)) {
        std::fprintf(stderr, "usage: spawn_rounds --runs N [--warmup] JOBFILE | --parallel N JOBFILE\n");
        return 2;
    }
    const std::vector<Command> jobs = read_jobs(file);
    if (runs > 0) run_rounds(jobs, runs, warmup);
    else run_parallel(jobs, width);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
