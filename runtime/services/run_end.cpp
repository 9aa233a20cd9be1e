// What every end of the run does to the outputs.
//
// The standard process exit would flush standard output and close the
// files in the slots too, but it drops their errors: a file on a full disk
// would end the run with status 0 and without its last bytes. So the end
// of the run flushes and closes them itself, where a failure can still
// change the status.
#include "runtime/services/run_end.h"

#include <cstdio>

#include "runtime/services/slot_open.h"

namespace t01 {

int finish_run(ServiceState& state, int status) {
    bool lost = false;
    for (int slot_number = first_app_slot; slot_number <= last_app_slot; ++slot_number) {
        const bool open = state.file_slots[static_cast<std::size_t>(slot_number)].state == SlotState::open;
        if (open && !slot_close(state, slot_number)) lost = true;
    }
    if (lost) {
        // One report for all of them, as the run ends with it.
        ensure_line_start(state);
        std::puts(file_write_error_line);
        status = 1;
    }
    // The error flag also keeps a failed flush of an earlier text output.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("t01run: standard output: write error\n", stderr);
        if (status == 0) status = 1;
    }
    return status;
}

}  // namespace t01
