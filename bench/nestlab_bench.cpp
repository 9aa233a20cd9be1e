// Benchmark (not a test): nestlab on a generated source just under the
// largest input it takes, in MB/s of input: as a whole process against
// sed on the same file (bench/tool_process.h), and its scan, layout and
// expansion alone in memory. The source reads like
// preprocessed assembly: loops that push and pop labels on all four
// stacks, blocks addressed by index, and data heads into a few hundred
// data files, between plain lines. Its output fits the 1 MiB buffer.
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
#include "tools/nestlab/filename_table.h"
#include "tools/common/frame.h"
#include "tools/nestlab/lbstk_expand.h"
#include "tools/nestlab/scan_filenames.h"
#include "bench/tool_process.h"

namespace {

struct generated {
    std::string text;
    std::size_t directives = 0;
    std::size_t data_heads = 0;  // lbstk5 among them
};

// Whole lines up to at most `limit` bytes.
generated generate_source(std::size_t limit, std::size_t files) {
    bench::SourceRandom rng{4711};
    generated g;
    std::string& s = g.text;
    s = "; generated for nestlab_bench\nlbstk0(1000);\n";
    char line[200];
    bool full = false;
    auto add = [&](std::size_t directives) {
        full = s.size() + std::strlen(line) > limit;
        if (full) return;
        s += line;
        g.directives += directives;
    };
    while (!full) {
        unsigned stack = rng.next(4);
        switch (rng.next(6)) {
        case 0:  // a loop: push its head and exit labels, use them, pop them
            std::snprintf(line, sizeof line,
                          "    lbstk1(%u,2,2);\nL_lbstk2(%u,0):\n    mov eax, [esi+%u]\n"
                          "    dec ecx\n    jnz L_lbstk2(%u,1)\n",
                          stack, stack, rng.next(64) * 4, stack);
            add(3);
            break;
        case 1:  // a jump table block
            std::snprintf(line, sizeof line,
                          "    lbstk3(8);\n    jmp [table+eax*4]  ; to lbstk4(%u) or lbstk4(%u)\n",
                          rng.next(8), rng.next(8));
            add(3);
            break;
        case 2:
        case 3:  // data heads into the files
            std::snprintf(line, sizeof line, "    lbstk5(\"data/part_%03u.bin\",%u);  ; record %u\n",
                          static_cast<unsigned>(rng.next(static_cast<std::uint32_t>(files))),
                          rng.next(5000), rng.next(100000));
            add(1);
            g.data_heads += !full;
            break;
        default:  // plain code
            std::snprintf(line, sizeof line, "    add eax, %u\n    push ebx  ; keep the count\n",
                          rng.next(1000));
            add(0);
            break;
        }
    }
    return g;
}

}  // namespace

int main() {
    pin_and_note("nestlab_bench");
    const std::size_t files = 300;
    const generated source = generate_source(bench::tool_input_limit, files);
    std::vector<char> output(tools::output_buffer_size);
    auto table = std::make_unique<tools::FilenameTable>();
    const double mb = static_cast<double>(source.text.size()) / 1e6;
    const int rounds = 40;

    std::size_t out_size = 0;
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        tools::init_filename_table(*table);
        if (tools::scan_filenames(source.text.c_str(), *table) != 0) return 1;
        char* end = tools::lbstk_expand(source.text.c_str(), output, *table, 1, 0);
        best = std::min(best, bench::seconds_since(start));
        if (!end) {
            std::fputs("nestlab_bench: expansion failed\n", stderr);
            return 1;
        }
        out_size = static_cast<std::size_t>(end - output.data());
    }
    std::printf("nestlab scan+expand: %zu bytes in (%zu directives, %zu lbstk5, %zu file names),"
                " %zu bytes out, best of %d: %.2f ms, %.0f MB/s\n",
                source.text.size(), source.directives, source.data_heads, table->used, out_size, rounds,
                best * 1e3,
                mb / best);
    bench_row("nestlab scan+expand in memory", mb / best, 0, 0, "MB/s", ">= 100 MB/s");
    bench::tool_against_sed("nestlab as a process (peer: sed s/x/y/g)", NESTLAB, source.text);
    return 0;
}
