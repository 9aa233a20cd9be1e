#include "end/process_end.h"

#include <cstdlib>

#include "services/run_end.h"

namespace t01 {

// The files in slots and standard output are flushed and closed first,
// where their failures can still change the status; the standard process
// exit then has nothing left to write.
void process_end(int status) { std::exit(finish_run(service_state, status)); }

}  // namespace t01
