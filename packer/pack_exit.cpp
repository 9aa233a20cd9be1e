#include "packer/pack_exit.h"

#include "output/exit_flushed.h"

namespace pack {

void pack_exit(int status) { output::exit_flushed(status, "t01pack: "); }

}  // namespace pack
