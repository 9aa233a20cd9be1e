/*
 * Ends a process with a status that also accounts for lost standard output.
 */
#include "output/exit_flushed.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output/output_file.h"

namespace output {

void exit_flushed(int status, const char* who) {
    int error = 0;
    // Also fails, with EIO, when only an earlier implicit flush went wrong.
    if (!flush_standard_output(error)) {
        std::fprintf(stderr, "%sstandard output: %s\n", who, std::strerror(error));
        // A nonzero status, say 2, stays as the caller chose it.
        if (status == 0) status = 1;
    }
    std::exit(status);
}

}  // namespace output
