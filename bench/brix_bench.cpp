// Benchmark (not a test): kur_brix on a generated brix source just under
// the largest input it takes, in MB/s of input: as a whole process
// against sed on the same file (bench/tool_process.h), and the
// translation alone in memory, with a plain copy of the same bytes beside
// it for scale. The source mixes every statement form with calls, labels,
// preprocessor lines, comments and quoted text, indented as code is, so
// that its output still fits the frame's 1 MiB output buffer (blanks at
// the start of a line are dropped).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_row.h"
#include "bench/figures.h"
#include "tools/brix/brix_translate.h"
#include "tools/common/frame.h"
#include "bench/tool_process.h"

namespace {

// Whole lines up to at most `limit` bytes.
std::string generate_source(std::size_t limit) {
    static const char* const ops[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>"};
    bench::SourceRandom rng{12345};
    std::string s = "#include \"kurvm.h\"\nKURVM_HEADER();\n\n";
    char line[160];
    int label = 0;
    auto reg = [&] { return static_cast<unsigned>(rng.next(256)); };
    for (;;) {
        const char* op = ops[rng.next(10)];
        switch (rng.next(16)) {
        case 0: std::snprintf(line, sizeof line, "    R%02X = R%02X %s R%02X;\n", reg(), reg(), op, reg()); break;
        case 1: std::snprintf(line, sizeof line, "    R%02X = R%02X %s %u;\n", reg(), reg(), op, rng.next(1000)); break;
        case 2: std::snprintf(line, sizeof line, "    R%02X %s= R%02X;\n", reg(), op, reg()); break;
        case 3: std::snprintf(line, sizeof line, "    R%02X %s= %u;\n", reg(), op, rng.next(100)); break;
        case 4: std::snprintf(line, sizeof line, "    R%02X = -%u;\n", reg(), rng.next(70000)); break;
        case 5: std::snprintf(line, sizeof line, "    R%02X = R%02X;  R%02X++;\n", reg(), reg(), reg()); break;
        case 6: std::snprintf(line, sizeof line, "    P%02X = P%02X;\n", reg(), reg()); break;
        case 7: std::snprintf(line, sizeof line, "    call_routine(R%02X, P%02X, %u);\n", reg(), reg(), rng.next(9)); break;
        case 8: std::snprintf(line, sizeof line, "label_%d:\n", label++); break;
        case 9: std::snprintf(line, sizeof line, "#define CONST_%d (%u)\n", label, rng.next(100000)); break;
        case 10: std::snprintf(line, sizeof line, "#define PAIR_%d(a, b) \\\n        ((a) + (b))\n", label); break;
        case 11: std::snprintf(line, sizeof line, "    // keep R%02X for the loop below; it counts down\n", reg()); break;
        case 12: std::snprintf(line, sizeof line, "    puts(\"value; %u\");\n", rng.next(1000)); break;
        case 13: std::snprintf(line, sizeof line, "    R%02X = R%02X + R%02X + R%02X;\n", reg(), reg(), reg(), reg()); break;
        case 14: std::snprintf(line, sizeof line, "    R%02X--;  // step\n", reg()); break;
        default: std::snprintf(line, sizeof line, "\n"); break;
        }
        // A code line in three one level deeper, as in the body of a loop.
        const char* deeper = line[0] == ' ' && rng.next(3) == 0 ? "    " : "";
        if (s.size() + std::strlen(deeper) + std::strlen(line) > limit) break;
        s += deeper;
        s += line;
    }
    return s;
}

}  // namespace

int main() {
    pin_and_note("brix_bench");
    const std::string source = generate_source(bench::tool_input_limit);
    std::vector<char> output(tools::output_buffer_size);
    const double mb = static_cast<double>(source.size()) / 1e6;
    const int rounds = 40;

    std::size_t out_size = 0;
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        char* end = tools::brix_translate(source.c_str(), output);
        best = std::min(best, bench::seconds_since(start));
        if (!end) {
            std::fputs("brix_bench: translation failed\n", stderr);
            return 1;
        }
        out_size = static_cast<std::size_t>(end - output.data());
    }

    double best_copy = 1e9;
    for (int i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        std::memcpy(output.data(), source.data(), std::min(source.size(), output.size()));
        asm volatile("" : : "r"(output.data()) : "memory");
        best_copy = std::min(best_copy, bench::seconds_since(start));
    }

    std::printf("brix_translate: %zu bytes in, %zu bytes out, best of %d: %.2f ms, %.0f MB/s\n",
                source.size(), out_size, rounds, best * 1e3, mb / best);
    std::printf("memcpy (scale): %.0f MB/s\n", mb / best_copy);
    bench_row("kur_brix translation in memory (peer: memcpy)", mb / best, mb / best_copy, best_copy / best, "MB/s",
              ">= 200 MB/s");
    bench::tool_against_sed("kur_brix as a process (peer: sed s/x/y/g)", KUR_BRIX, source);
    return 0;
}
