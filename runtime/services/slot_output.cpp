#include "runtime/services/slot_output.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/services/file_slot.h"

namespace t01 {

namespace {

// All closed at start; untouched pages cost nothing until a slot writes.
constinit std::array<SlotOutput, slot_count> outputs;

// The output whose waiting bytes a system call is writing now, or null,
// and the signal that came meanwhile (0: none).
std::atomic<SlotOutput*> under_way{nullptr};
volatile std::sig_atomic_t deferred = 0;

// A pipe or terminal whose reader has stopped reading would hold up the
// end of a run that a signal asked for: from then on it takes what it can
// take at once.
void never_wait(const SlotOutput& output) {
    if (output.regular) return;
    const int flags = fcntl(output.fd, F_GETFL);
    if (flags >= 0) fcntl(output.fd, F_SETFL, flags | O_NONBLOCK);
}

// Writes the waiting bytes. Afterwards none wait: they went, or a write
// failed and they were dropped, or a signal came, which ends the run here
// and writes those still waiting.
void drain(SlotOutput& output) {
    under_way.store(&output);
    std::uint32_t start = output.start.load(std::memory_order_relaxed);
    const std::uint32_t pending = output.pending.load(std::memory_order_relaxed);
    while (start < pending) {
        const ssize_t n = write(output.fd, output.bytes.data() + start, pending - start);
        if (n > 0) {
            start += static_cast<std::uint32_t>(n);
            output.start.store(start, std::memory_order_release);
        }
        if (deferred != 0) break;
        if (n <= 0 && !(n < 0 && errno == EINTR)) {
            output.failed = true;
            start = pending;
        }
    }
    if (start == pending) {
        output.pending.store(0, std::memory_order_relaxed);
        output.start.store(0, std::memory_order_relaxed);
    }
    under_way.store(nullptr);
    if (const int sig = deferred) {
        deferred = 0;
        raise(sig);  // its handler ends the run
    }
}

}  // namespace

SlotOutput& slot_output_open(int slot_number, int fd) {
    SlotOutput& output = outputs[static_cast<std::size_t>(slot_number)];
    struct stat st {};
    output.fd = fd;
    output.regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    output.failed = false;
    output.start.store(0, std::memory_order_relaxed);
    output.pending.store(0, std::memory_order_relaxed);
    output.open.store(true, std::memory_order_release);
    return output;
}

void slot_output_write(SlotOutput& output, const std::uint8_t* bytes, std::uint32_t length) {
    std::uint32_t pending = output.pending.load(std::memory_order_relaxed);
    if (length > slot_buffer_size - pending) {
        drain(output);
        pending = 0;
    }
    for (std::uint32_t taken = 0;;) {
        const std::uint32_t part = std::min(length - taken, slot_buffer_size - pending);
        std::memcpy(output.bytes.data() + pending, bytes + taken, part);
        taken += part;
        pending += part;
        output.pending.store(pending, std::memory_order_release);  // the promise
        if (taken == length) return;
        drain(output);
        pending = 0;
    }
}

bool slot_output_flush(SlotOutput& output) {
    drain(output);
    return !output.failed;
}

bool slot_output_close(SlotOutput& output) {
    drain(output);
    output.open.store(false, std::memory_order_release);
    const bool kept = !output.failed;
    return close(output.fd) == 0 && kept;
}

bool slot_output_defer(int sig) {
    SlotOutput* const output = under_way.load();
    if (output == nullptr) return false;
    const int saved_errno = errno;
    deferred = sig;
    never_wait(*output);  // the write under way must not wait for ever now
    errno = saved_errno;
    return true;
}

void slot_outputs_write_out() {
    for (SlotOutput& output : outputs) {
        if (!output.open.load(std::memory_order_acquire)) continue;
        never_wait(output);
        std::uint32_t start = output.start.load(std::memory_order_acquire);
        const std::uint32_t pending = output.pending.load(std::memory_order_acquire);
        while (start < pending) {
            const ssize_t n = write(output.fd, output.bytes.data() + start, pending - start);
            if (n > 0) start += static_cast<std::uint32_t>(n);
            else if (!(n < 0 && errno == EINTR)) break;
        }
    }
}

}  // namespace t01
