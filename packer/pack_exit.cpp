#include "pack_exit.h"

#include <cstdio>
#include <cstdlib>

namespace pack {

void pack_exit(int status) {
    std::fflush(stdout);
    std::exit(status);
}

}  // namespace pack
