// t01pack's exit for in-process tests and fuzz targets: flush what was
// printed and unwind to the harness with the status.
#include "packer/pack_exit.h"

#include <cstdio>

#include "tests/support/exit_trap.h"

namespace pack {

void pack_exit(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    throw t01test::exit_unwind{status};
}

}  // namespace pack
