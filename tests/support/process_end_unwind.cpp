// The runtime's process end for in-process tests: flush what was printed and
// unwind to the harness with the status.
#include "runtime/end/process_end.h"

#include <cstdio>

#include "tests/support/exit_trap.h"

namespace t01 {

void process_end(int status) {
    std::fflush(stdout);
    throw t01test::exit_unwind{status};
}

}  // namespace t01
