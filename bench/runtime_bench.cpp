// Benchmark (not a test): what t01run costs.
//
//   API call   ten million minimal calls (service 0) from a guest loop, in
//              ns per call: the run's wall time less that of the same image
//              making no calls.
//   func5      one character per call; every call flushes standard output,
//              so this is mostly the write system call (output to /dev/null).
//   start-up   t01run on the example against a C hello-world built the same
//              way (-m32), both run alternately in the same loop: median wall
//              time of each and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench_row.h"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

std::string read_all(const char* path) {
    std::string out;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(1);
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

// A simple-form image: flags 12 (EAX start value, no conversion), EAX
// written behind the escape as four bytes, then the code.
std::string image_with_eax(const std::string& code, std::uint32_t eax) {
    std::vector<unsigned> nib = {0, 8, 12, 7, 4};
    for (int i = 7; i >= 0; --i) nib.push_back((eax >> (4 * i)) & 15);
    std::string image = "T\x01";
    for (std::size_t i = 0; i < nib.size(); i += 2) {
        unsigned lo = i + 1 < nib.size() ? nib[i + 1] : 0;
        image += static_cast<char>(nib[i] << 4 | lo);
    }
    return image + code;
}

// Runs the program with standard output on /dev/null; answers seconds.
double run_once(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto start = clock_type::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Best of nine runs of the image with `calls` as the loop count (the
// machine is shared; the best run is the least disturbed).
double best_run(const std::string& code, std::uint32_t calls, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::string image = image_with_eax(code, calls);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    double best = 1e9;
    for (int i = 0; i < 9; ++i) best = std::min(best, run_once({T01RUN, path}));
    return best;
}

double per_call(const char* what, const std::string& code, std::uint32_t calls, const std::string& path) {
    double empty = best_run(code, 0, path);
    double full = best_run(code, calls, path);
    double ns = (full - empty) * 1e9 / calls;
    std::printf("%-10s %9u calls  %7.1f ns per call\n", what, calls, ns);
    return ns;
}

}  // namespace

int main() {
    char dir_template[] = "/tmp/t01bench.XXXXXX";
    if (!mkdtemp(dir_template)) return 1;
    const std::string image_path = std::string(dir_template) + "/bench.t01";

    bench_row("t01run API call", per_call("API call", read_all(API_LOOP_BIN), 10000000, image_path), 0,
              "ns", "<= 30 ns");
    bench_row("t01run func5, one character", per_call("func5", read_all(TEXT_LOOP_BIN), 1000000, image_path),
              0, "ns", "reported");

    std::vector<double> runtime_times, hello_times;
    for (int i = 0; i < 300; ++i) {
        runtime_times.push_back(run_once({T01RUN, EXAMPLE_IMAGE}));
        hello_times.push_back(run_once({HELLO}));
    }
    double rt = median(runtime_times), ht = median(hello_times);
    std::printf("start-up   t01run example %6.0f us, C hello %6.0f us, ratio %.2f\n", rt * 1e6, ht * 1e6,
                rt / ht);
    bench_row("t01run start-up (peer: C hello)", rt * 1e6, ht * 1e6, "us", "ratio <= 1.5");

    unlink(image_path.c_str());
    rmdir(dir_template);
    return 0;
}
