#include "tools/common/tool_exit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output/output_file.h"

namespace tools {

void tool_exit(int status) {
    // nestlab's report line may have gone nowhere (">/dev/full"); that is
    // a failed run, not a done one.
    int error = 0;
    if (!output::flush_standard_output(error)) {
        std::fprintf(stderr, "fwrite error: standard output: %s\n", std::strerror(error));
        if (status == 0) status = 1;
    }
    std::fflush(stderr);
    std::exit(status);
}

}  // namespace tools
