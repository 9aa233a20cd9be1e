// Benchmark (not a test): what t01run costs.
//
//   API call   ten million minimal calls (service 0) from a guest loop, in
//              ns per call: the run's wall time less that of the same image
//              making no calls, round by round.
//   func5      one character per call; every call flushes standard output,
//              so this is mostly the write system call (output to /dev/null).
//   file write 16 bytes per call of junk_freadwrite, counted and unchecked,
//              into a slot on a regular file (the guest opens /dev/stdout,
//              which goes to a file); the bytes of both runs reach the file
//              before the run ends, so their writes count too.
//   putchar    1 MB written with the C library's putchar, against the same
//              megabyte in one t01_write (both C built with the kit, output
//              to /dev/null): what the library's buffer costs over the
//              runtime's text output.
//   confined   the API call, func5, an open and close of a file through
//              the file service (its check for a container included), and
//              the example's start-up, each with -confine against without,
//              in the same rounds: what the seccomp filter costs each call
//              the runtime makes, and Landlock and the filter at start.
//   start-up   t01run on a plain (uncompressed) app of 1 MiB, the most it
//              reads, and on the example, against a C hello-world built the
//              same way (-m32). The app is a RET and then a MiB of real i386
//              code: that of the i386 part of the benchmark corpus with the
//              most call opcodes, so that the loader's jump filter works
//              through code as dense as a program's. Only the RET runs.
//
// Every program is started by spawn_rounds (bench/rounds.h); figures are
// medians of the rounds, ratios the medians of the ratios of single rounds.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_row.h"
#include "bench/corpus.h"
#include "bench/figures.h"
#include "bench/rounds.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// The most t01run reads of an app file.
constexpr std::size_t app_file_limit = 0xffff0;

// A simple-form image: flags 12 (EAX start value, no conversion), EAX
// written behind the escape as four bytes, then the code.
bytes image_with_eax(const bytes& code, std::uint32_t eax) {
    std::vector<unsigned> nib = {0, 8, 12, 7, 4};
    for (int i = 7; i >= 0; --i) nib.push_back((eax >> (4 * i)) & 15);
    bytes image = {'T', 0x01};
    for (std::size_t i = 0; i < nib.size(); i += 2) {
        const unsigned lo = i + 1 < nib.size() ? nib[i + 1] : 0;
        image.push_back(static_cast<std::uint8_t>(nib[i] << 4 | lo));
    }
    image.insert(image.end(), code.begin(), code.end());
    return image;
}

// The simple form with flags 0 (jumps converted, as most apps are), a RET
// and as much of the i386 code as fills the file to the limit.
bytes plain_app(const std::string& corpus) {
    const bytes part = bench::read_file(corpus + "/part-i386.bin");
    constexpr std::size_t mib = std::size_t{1} << 20;
    std::size_t best = 0, best_calls = 0;
    for (std::size_t at = 0; at + mib <= part.size(); at += mib) {
        const std::size_t calls = static_cast<std::size_t>(
            std::count(part.begin() + static_cast<std::ptrdiff_t>(at),
                       part.begin() + static_cast<std::ptrdiff_t>(at + mib), std::uint8_t{0xE8}));
        if (calls > best_calls) best = at, best_calls = calls;
    }
    bytes image = {'T', 0x01, 0x00, 0xC3};
    const std::size_t n = std::min(app_file_limit - image.size(), part.size() - std::min(best, part.size()));
    image.insert(image.end(), part.begin() + static_cast<std::ptrdiff_t>(best),
                 part.begin() + static_cast<std::ptrdiff_t>(best + n));
    return image;
}

// ns per call: the median over rounds of (with calls - without) / calls;
// standard output to `out`. With `confined`, the same runs with -confine
// in the same rounds give the second figure and the ratio (confined over
// not, round by round).
struct PerCall {
    double ns;
    double confined_ns;
    double ratio;
};

PerCall per_call(const char* what, const char* code_file, std::uint32_t calls, const std::string& dir,
                 const std::string& out = "/dev/null", bool confined = false) {
    const bytes code = bench::read_file(code_file);
    const std::string empty = dir + "/empty.t01", full = dir + "/full.t01";
    const bytes a = image_with_eax(code, 0), b = image_with_eax(code, calls);
    bench::write_file(empty, a.data(), a.size());
    bench::write_file(full, b.data(), b.size());
    std::vector<bench::Command> commands = {{{T01RUN, empty}, "/dev/null", out}, {{T01RUN, full}, "/dev/null", out}};
    if (confined) {
        commands.push_back({{T01RUN, "-confine", empty}, "/dev/null", out});
        commands.push_back({{T01RUN, "-confine", full}, "/dev/null", out});
    }
    const bench::Runs runs = bench::run_rounds(commands, 11, true);
    std::vector<double> ns, confined_ns, ratios;
    for (std::size_t r = 0; r < runs.seconds[0].size(); ++r) {
        ns.push_back((runs.seconds[1][r] - runs.seconds[0][r]) * 1e9 / calls);
        if (!confined) continue;
        confined_ns.push_back((runs.seconds[3][r] - runs.seconds[2][r]) * 1e9 / calls);
        ratios.push_back(confined_ns.back() / ns.back());
    }
    PerCall result{bench::median(ns), confined ? bench::median(confined_ns) : 0, confined ? bench::median(ratios) : 0};
    std::printf("%-10s %9u calls  %7.1f ns per call", what, calls, result.ns);
    if (confined) std::printf(", confined %7.1f ns", result.confined_ns);
    std::printf("\n");
    return result;
}

}  // namespace

int main() {
    pin_and_note("runtime_bench");
    char dir_template[] = "/tmp/t01bench.XXXXXX";
    if (!mkdtemp(dir_template)) return 1;
    const std::string dir = dir_template;
    // The current folder is what a confined run may write in.
    if (chdir(dir_template) != 0) return 1;

    const PerCall api = per_call("API call", API_LOOP_BIN, 10000000, dir, "/dev/null", true);
    bench_row("t01run API call", api.ns, 0, 0, "ns", "<= 30 ns");
    bench_row("t01run API call, confined (peer: unconfined)", api.confined_ns, api.ns, api.ratio, "ns",
              "unchanged within noise");
    const PerCall text = per_call("func5", TEXT_LOOP_BIN, 1000000, dir, "/dev/null", true);
    bench_row("t01run func5, one character", text.ns, 0, 0, "ns", "reported");
    bench_row("t01run func5, one character, confined (peer: unconfined)", text.confined_ns, text.ns, text.ratio, "ns",
              "ratio <= 1.15");
    const std::string written = dir + "/written.bin";
    bench_row("t01run API file write, 16 bytes", per_call("file write", FILE_LOOP_BIN, 1000000, dir, written).ns, 0,
              0, "ns", "reported");
    const std::string opened = dir + "/open_loop.txt";
    bench::write_file(opened, reinterpret_cast<const std::uint8_t*>("a file to open\n"), 15);
    const PerCall open = per_call("open+close", OPEN_LOOP_BIN, 100000, dir, "/dev/null", true);
    bench_row("t01run open and close, confined (peer: unconfined)", open.confined_ns, open.ns, open.ratio, "ns",
              "ratio <= 1.15");

    {
        const bench::Runs runs = bench::run_rounds({{{T01RUN, PUTCHAR_IMAGE}}, {{T01RUN, WRITE_IMAGE}}}, 21, true);
        bench::RoundSums by_char, at_once;
        by_char.add(runs.seconds[0]);
        at_once.add(runs.seconds[1]);
        std::printf("putchar    1 MB %6.2f ms, one t01_write %6.2f ms\n", by_char.median_seconds() * 1e3,
                    at_once.median_seconds() * 1e3);
        bench_row("1 MB by putchar (peer: one t01_write)", by_char.median_seconds() * 1e3,
                  at_once.median_seconds() * 1e3, bench::median_ratio(by_char, at_once), "ms", "ratio <= 3");
    }

    std::vector<bench::Command> jobs = {{{T01RUN, EXAMPLE_IMAGE}}, {{HELLO}}, {{T01RUN, "-confine", EXAMPLE_IMAGE}}};
    const std::string corpus = bench::find_corpus("");
    const std::string app = dir + "/plain_1mib.t01";
    if (!corpus.empty()) {
        const bytes image = plain_app(corpus);
        bench::write_file(app, image.data(), image.size());
        jobs.push_back({{T01RUN, app}});
        std::printf("plain app  %zu bytes\n", image.size());
    }
    const bench::Runs runs = bench::run_rounds(jobs, 201, true);
    bench::RoundSums example, hello, plain;
    example.add(runs.seconds[0]);
    hello.add(runs.seconds[1]);
    const double ht = hello.median_seconds();
    std::printf("start-up   example %6.0f us, C hello %6.0f us\n", example.median_seconds() * 1e6, ht * 1e6);
    bench_row("t01run start-up, example (peer: C hello)", example.median_seconds() * 1e6, ht * 1e6,
              bench::median_ratio(example, hello), "us", "ratio <= 1.5");
    {
        bench::RoundSums confined;
        confined.add(runs.seconds[2]);
        std::vector<double> more;
        for (std::size_t r = 0; r < runs.seconds[0].size(); ++r)
            more.push_back((runs.seconds[2][r] - runs.seconds[0][r]) * 1e6);
        std::printf("start-up   example confined %6.0f us, %5.0f us more\n", confined.median_seconds() * 1e6,
                    bench::median(more));
        bench_row("t01run start-up, example, confined (peer: unconfined)", confined.median_seconds() * 1e6,
                  example.median_seconds() * 1e6, bench::median_ratio(confined, example), "us", "reported");
        bench_row("t01run start-up, example, what confinement adds", bench::median(more), 0, 0, "us", "<= 200 us");
    }
    if (runs.seconds.size() > 3) {
        plain.add(runs.seconds[3]);
        std::printf("start-up   plain 1 MiB app %6.0f us\n", plain.median_seconds() * 1e6);
        bench_row("t01run start-up, 1 MiB plain app (peer: C hello)", plain.median_seconds() * 1e3, ht * 1e3,
                  bench::median_ratio(plain, hello), "ms", "<= 1.5 ms");
    }

    for (const std::string& f : {dir + "/empty.t01", dir + "/full.t01", app, written, opened}) unlink(f.c_str());
    rmdir(dir_template);
    return 0;
}
