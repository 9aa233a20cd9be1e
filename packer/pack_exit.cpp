#include "packer/pack_exit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output/output_file.h"

namespace pack {

void pack_exit(int status) {
    // A dump or the help that went nowhere (">/dev/full") is no success.
    int error = 0;
    if (!output::flush_standard_output(error)) {
        std::fprintf(stderr, "t01pack: standard output: %s\n", std::strerror(error));
        if (status == 0) status = 1;
    }
    std::exit(status);
}

}  // namespace pack
