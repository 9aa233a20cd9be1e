// What every end of the run does to the application's outputs.
#pragma once

#include "runtime/services/service_state.h"

namespace t01 {

// Closes every file still open in a slot and flushes standard output, and
// answers the status the process ends with: 1 when bytes written to a
// slot's file did not reach it (after "File write error: (filepath)"), or
// when standard output could not take everything and the status was 0
// (after one line on standard error); otherwise `status`.
int finish_run(ServiceState& state, int status);

}  // namespace t01
