// The nibble reader's end for tests and fuzz targets that link the shared
// reader without the runtime: the message as t01run reports it, one line on
// standard output, then an unwind to the harness with t01run's status 1.
#include <cstdio>

#include "tests/support/exit_trap.h"
#include "format/stream_fault.h"

namespace t01 {

void stream_fault(const char* message) {
    std::fputs(message, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    throw t01test::exit_unwind{1};
}

}  // namespace t01
