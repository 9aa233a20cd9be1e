// The bytes the application writes to a slot's file, on their way there.
//
// A slot open for writing keeps the bytes written to it in a buffer of its
// own over the file's descriptor, as a stream would, and writes them when
// the next write does not fit, when a checked write asks, and when the
// slot is closed. A count the write service answers is a promise: those
// bytes reach the file however the run ends, also when a signal or a
// fault ends it, whose handler (signal_end.h) writes every slot's waiting
// bytes with write(2). For that the buffer is updated in an order that
// such a handler, arriving between any two instructions, finds consistent:
//
//   - a write is copied in whole behind the waiting bytes (the buffer is
//     written out first when it would not fit), and only then is
//     `pending` moved over it: a handler before that store writes the
//     bytes of the earlier calls alone, whose counts were answered. A
//     write larger than the buffer goes through it a buffer's worth at a
//     time, so a signal may let its first part reach the file;
//   - while the runtime itself writes waiting bytes to the file the
//     handler cannot know how many the system call took, so it does not
//     write then: it keeps the signal, and the write ends the run by it
//     as soon as the system call returns and `start` tells what went out.
//     No byte is written twice, and none that was promised is dropped;
//   - an output is marked open only once its descriptor is set, and closed
//     before its descriptor is.
//
// Every write takes all its bytes, and bytes the application passes
// from memory it cannot read fault in the copy, while the service runs.
// A write to the file that fails (a full disk, a file size limit) marks
// the output failed and drops the bytes it held, as a stream's error flag
// does; the end of the run reports it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace t01 {

// The size of a stream's buffer on the usual file systems, so the file
// sees writes of the same sizes: a write of 16 bytes a call costs 0.12 us
// with it, 0.72 us with every call a write(2) (runtime_bench, 2027-01).
inline constexpr std::uint32_t slot_buffer_size = 4096;

// Every field starts as zero, so the table of them is zero pages that no
// start-up touches.
struct SlotOutput {
    int fd = 0;                               // the file, while open
    bool regular = false;                     // a regular file (others never hold up a signal's end)
    bool failed = false;                      // a write failed and its bytes were dropped
    std::atomic<bool> open{false};            // a handler writes only an open output
    std::atomic<std::uint32_t> start{0};      // bytes [start, pending) of `bytes` wait for the file
    std::atomic<std::uint32_t> pending{0};
    std::array<std::uint8_t, slot_buffer_size> bytes{};
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler reads them");

// The output of slot `slot_number`, opened on `fd` (which it now owns).
SlotOutput& slot_output_open(int slot_number, int fd);

// Takes the `length` bytes at `bytes`.
void slot_output_write(SlotOutput& output, const std::uint8_t* bytes, std::uint32_t length);

// Writes the waiting bytes to the file; false when any written bytes so far
// were lost.
bool slot_output_flush(SlotOutput& output);

// Flushes and closes the file; false when written bytes were lost.
bool slot_output_close(SlotOutput& output);

// For the handler of a signal that ends the run, both async-signal-safe.
// While the runtime writes a slot's bytes to its file: keeps `sig` for the
// moment that write returns, lets the write stop waiting for a pipe's
// reader, and answers true (the handler then returns at once); otherwise
// false.
bool slot_output_defer(int sig);
// Writes every open output's waiting bytes; a pipe or terminal takes what
// it can take at once.
void slot_outputs_write_out();

}  // namespace t01
