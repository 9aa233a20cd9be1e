// In-process tests and fuzz targets replace each program's exit function by
// one that throws `exit_unwind`, so that a run that would end the process
// comes back to the harness with its status instead.
#pragma once

namespace t01test {

struct exit_unwind {
    int status;
};

// Runs `body` and answers the status it tried to exit with, or -1 when it
// returned normally.
template <typename F>
int exit_status_of(F&& body) {
    try {
        body();
    } catch (const exit_unwind& e) {
        return e.status;
    }
    return -1;
}

}  // namespace t01test
