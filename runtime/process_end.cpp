#include "process_end.h"

#include <cstdlib>

namespace t01 {

// The standard process exit flushes standard output and closes every stream
// still open, the files in slots among them.
void process_end(int status) { std::exit(status); }

}  // namespace t01
