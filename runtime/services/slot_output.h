// The bytes the application writes to a slot's file, on their way there.
//
// A slot open for writing keeps the bytes of small writes in a buffer of
// its own over the file's descriptor, as a stream would, and writes them
// when the buffer is full, when a checked write asks, and when the slot is
// closed. A count the write service answers is a promise: those bytes
// reach the file however the run ends, also when a signal or a fault ends
// it, whose handler (signal_end.h) writes every slot's waiting bytes with
// write(2). For that the buffer is updated in an order that such a handler,
// arriving between any two instructions, finds consistent:
//
//   - a write is copied in behind the waiting bytes, and only then is
//     `pending` moved over it: a handler before that store writes the
//     bytes of the earlier calls alone, whose counts were answered;
//   - while the runtime itself writes waiting bytes to the file (or a
//     large write straight from the application's memory) the handler
//     cannot know how many the system call took, so it does not write
//     then: it keeps the signal, and the write ends it as soon as the
//     system call returns and `start` tells what went out. No byte is
//     written twice, and none that was promised is dropped;
//   - an output is marked open only once its descriptor is set, and closed
//     before its descriptor is.
//
// A write that fails (a full disk, a file size limit) marks the output
// failed and drops the bytes it held, as a stream's error flag does; the
// end of the run reports it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace t01 {

// Writes up to this size wait in the buffer; a larger one goes to the file
// at once. The size of a stream's buffer on the usual file systems: counts
// and failures come out as they did from one.
inline constexpr std::uint32_t slot_buffer_size = 4096;

struct SlotOutput {
    int fd;                               // the file, while open
    bool regular;                         // a regular file (others never hold up a signal's end)
    bool failed;                          // a write failed and its bytes were dropped
    std::atomic<bool> open;               // a handler writes only an open output
    std::atomic<std::uint32_t> start;     // bytes [start, pending) of `bytes` wait for the file
    std::atomic<std::uint32_t> pending;
    std::array<std::uint8_t, slot_buffer_size> bytes;
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler reads them");

// The output of slot `slot_number`, opened on `fd` (which it now owns).
SlotOutput& slot_output_open(int slot_number, int fd);

// Takes `length` bytes and answers how many it took: all of them, unless a
// large write failed part-way.
std::uint32_t slot_output_write(SlotOutput& output, const std::uint8_t* bytes, std::uint32_t length);

// Writes the waiting bytes to the file; false when any written bytes so far
// were lost.
bool slot_output_flush(SlotOutput& output);

// Flushes and closes the file; false when written bytes were lost.
bool slot_output_close(SlotOutput& output);

// For the handler of a signal that ends the run, both async-signal-safe:
// while the runtime writes to a file, keeps `sig` for the moment that
// write returns, sees that it cannot wait for a reader any more, and
// answers true (the handler then returns at once); otherwise false.
bool slot_output_defer(int sig);
// Writes every open output's waiting bytes; a pipe or terminal takes what
// it can take at once.
void slot_outputs_write_out();

}  // namespace t01
