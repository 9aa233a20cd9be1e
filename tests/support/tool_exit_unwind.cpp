// The text tools' exit for in-process tests: flush what was printed and
// unwind to the harness with the status.
#include "tools/common/tool_exit.h"

#include <cstdio>

#include "tests/support/exit_trap.h"

namespace tools {

void tool_exit(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    throw t01test::exit_unwind{status};
}

}  // namespace tools
