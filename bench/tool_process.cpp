/*
 * Writes the source to a fresh folder in /tmp, times the tool and sed on it, removes the folder,
 * then prints the medians and the speed row.
 */
#include "bench/tool_process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_row.h"
#include "bench/corpus.h"
#include "bench/figures.h"
#include "bench/rounds.h"

namespace bench {

void tool_against_sed(const char* figure, const char* tool, const std::string& source) {
    // A writable array, since mkdtemp puts the chosen name over the X's.
    char dir_template[] = "/tmp/t01bench.XXXXXX";
    if (!mkdtemp(dir_template)) {
        std::fprintf(stderr, "cannot create a folder in /tmp\n");
        std::exit(1);
    }
    const std::string dir = dir_template, in = dir + "/source", out = dir + "/tool.out", sed_out = dir + "/sed.out";
    write_file(in, reinterpret_cast<const std::uint8_t*>(source.data()), source.size());
    const Runs runs =
        run_rounds({{{tool, "in:" + in, "out:" + out}}, {{"sed", "s/x/y/g", in}, "/dev/null", sed_out}}, 11, true);
    // Taken before the unlink, as st_size is printed afterwards; an empty regular file still
    // counts as written.
    struct stat st {};
    const bool wrote = stat(out.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // Cleaning up before testing wrote leaves no folder behind on that exit; rmdir needs it empty.
    for (const std::string& f : {in, out, sed_out}) unlink(f.c_str());
    rmdir(dir_template);
    if (!wrote) {
        std::fprintf(stderr, "%s wrote no output\n", tool);
        std::exit(1);
    }
    RoundSums ours, sed;
    // Indexed in the order of the commands above: 0 the tool, 1 sed.
    ours.add(runs.seconds[0]);
    sed.add(runs.seconds[1]);
    std::printf("as a process: %zu bytes in, %lld bytes out, %.2f ms; sed s/x/y/g %.2f ms\n", source.size(),
                static_cast<long long>(st.st_size), ours.median_seconds() * 1e3, sed.median_seconds() * 1e3);
    speed_row(figure, static_cast<double>(source.size()), ours, sed, "ratio >= 2.0");
}

}  // namespace bench
