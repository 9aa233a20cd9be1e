#include "runtime/end/process_end.h"

#include <cstdlib>

#include "runtime/debug/trace.h"
#include "runtime/services/run_end.h"

namespace t01 {

// t01run's process_end (end/process_end.h): the files in slots and
// standard output are flushed and closed first, where their failures can
// still change the status; the standard process exit then has nothing left
// to write.
void process_end(int status) {
    const int final_status = finish_run(service_state, status);
    trace_end(final_status);
    std::exit(final_status);
}

}  // namespace t01
