// The runtime's nibble reader (used by --dump) ends through
// t01::process_end on a fault; in t01pack that is our own exit.
#include "pack_exit.h"
#include "process_end.h"

namespace t01 {

void process_end(int status) { pack::pack_exit(status); }

}  // namespace t01
