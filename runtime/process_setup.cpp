// Two things about the process that the application's files depend on.
//
// A standard descriptor that was closed when t01run started (`t01run app
// >&-`) would be the first one the next open() hands out: the first file
// the application opens would become standard output and receive the
// console text, or standard input and be read as keys. Each closed one is
// opened on /dev/null first, so text written there is dropped and keys
// read from there end at once.
//
// A write beyond the file size limit (`ulimit -f`) raises SIGXFSZ, whose
// default action kills the process mid-write and leaves a truncated file
// without a word. Ignored, the write fails with EFBIG instead, and the file
// services report it as the failed write it is. An ignored signal stays
// ignored: the handlers of the signals that end the run (installed after
// this, services/signal_end.h) leave ignored signals alone.
#include "runtime/process_setup.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "runtime/end/process_end.h"

namespace t01 {

namespace {

bool is_closed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// Descriptors 0 to fd - 1 are open, so open() answers fd itself.
bool open_dev_null_on(int fd) {
    const int got = open("/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (got == fd) return true;
    if (got >= 0) close(got);
    return false;
}

}  // namespace

void set_up_process() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (is_closed(fd) && !open_dev_null_on(fd)) {
            constexpr char message[] = "t01run: cannot open /dev/null for a closed standard descriptor\n";
            [[maybe_unused]] ssize_t n = write(STDERR_FILENO, message, sizeof message - 1);
            process_end(1);
        }
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace t01
