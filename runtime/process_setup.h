// The process as start-up finds it, made safe for the application's files
// before anything opens one.
#pragma once

namespace t01 {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, and
// ignores SIGXFSZ. Ends with status 1 (a message on standard error) when
// /dev/null cannot be opened.
void set_up_process();

}  // namespace t01
