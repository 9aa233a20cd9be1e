/*
 * Hands lists of commands to the separate starter program and collects what it measured. The
 * commands travel in a temporary jobs file, one tab-separated line each, and the starter's
 * standard output goes to a temporary report file. run_rounds parses that report into seconds and
 * memory per command, while run_parallel only waits for the work to finish. Whatever goes wrong on
 * the way ends the benchmark through fail, so callers get complete results or none.
 */
#include "bench/rounds.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace bench {

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
}

// Owns a file name, not an open file: mkstemp creates the file, the descriptor is closed at once,
// and others reopen it by path. Copying is forbidden because two owners would both unlink the same
// path.
struct TempFile {
    std::string path;
    explicit TempFile(const char* what) {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/t01_bench_" + what + ".XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) fail("cannot create " + pattern);
        close(fd);
        path = pattern;
    }
    ~TempFile() { unlink(path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
};

void write_jobs(const std::string& path, const std::vector<Command>& commands) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) fail("cannot write " + path);
    for (const Command& c : commands) {
        std::string line = c.in + "\t" + c.out;
        for (const std::string& a : c.argv) line += "\t" + a;
        // A line joins input, output and the words of argv, which takes argv.size() + 1 tabs:
        // "sed" and "x" give in, out, sed, x with 3 tabs. A higher count means a tab inside a
        // word, which would shift the fields.
        if (c.argv.empty() || std::count(line.begin(), line.end(), '\t') != static_cast<long>(c.argv.size()) + 1 ||
            line.find('\n') != std::string::npos)
            fail("a command with no program, or with a tab or a newline in a word: " + line);
        std::fprintf(f, "%s\n", line.c_str());
    }
    // Buffered lines may reach the disk only here, so a full disk can show up as late as this.
    if (std::fclose(f) != 0) fail("cannot write " + path);
}

// Runs the starter with these options on the commands; its report is left
// in `report`.
void run_starter(const std::vector<std::string>& options, const std::vector<Command>& commands,
                 const std::string& report) {
    TempFile jobs("jobs");
    write_jobs(jobs.path, commands);
    std::vector<std::string> args = {SPAWN_ROUNDS};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(jobs.path);
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay unchanged until the spawn is
    // done.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the child's descriptor 1 is redirected; its standard error stays the benchmark's own,
    // so its messages remain visible.
    posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) fail(std::string("cannot start " SPAWN_ROUNDS ": ") + std::strerror(err));
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("a measured program failed (spawn_rounds said why)");
}

}  // namespace

Runs run_rounds(const std::vector<Command>& commands, int rounds, bool warmup) {
    TempFile report("report");
    std::vector<std::string> options = {"--runs", std::to_string(rounds)};
    if (warmup) options.push_back("--warmup");
    run_starter(options, commands, report.path);

    Runs runs;
    runs.seconds.assign(commands.size(), std::vector<double>(static_cast<std::size_t>(rounds), -1));
    runs.max_rss_kib.assign(commands.size(), 0);
    std::FILE* f = std::fopen(report.path.c_str(), "r");
    if (!f) fail("cannot read " + report.path);
    int r = 0, j = 0;
    double s = 0;
    long rss = 0;
    std::size_t lines = 0;
    while (std::fscanf(f, "%d %d %lf %ld", &r, &j, &s, &rss) == 4) {
        if (r < 0 || r >= rounds || j < 0 || static_cast<std::size_t>(j) >= commands.size())
            fail("spawn_rounds reported a run it was not given");
        runs.seconds[static_cast<std::size_t>(j)][static_cast<std::size_t>(r)] = s;
        runs.max_rss_kib[static_cast<std::size_t>(j)] = std::max(runs.max_rss_kib[static_cast<std::size_t>(j)], rss);
        ++lines;
    }
    std::fclose(f);
    // Three commands over 201 rounds must give 603 lines. The loop stops at the first line it
    // cannot parse, so a garbled report ends up here too.
    if (lines != commands.size() * static_cast<std::size_t>(rounds)) fail("spawn_rounds reported too few runs");
    return runs;
}

void run_parallel(const std::vector<Command>& commands, int width) {
    if (commands.empty()) return;
    TempFile report("report");
    // The report is never read; the file just takes the starter's output and is deleted on return.
    run_starter({"--parallel", std::to_string(width < 1 ? 1 : width)}, commands, report.path);
}

}  // namespace bench
