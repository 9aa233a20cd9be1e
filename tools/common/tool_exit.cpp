#include "tool_exit.h"

#include <cstdio>
#include <cstdlib>

namespace tools {

void tool_exit(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

}  // namespace tools
