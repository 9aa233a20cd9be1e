// How a malformed nibble stream ends its reading.
//
// The nibble reader (nibble_stream.h) meets streams it cannot read: a
// length prefix of three 0xF nibbles, an escape that leads nowhere, a
// counted run longer than its ring, numbers nested too deep. It then calls
// `stream_fault` with its message ("getlen: too long.", "error-4", ...),
// which does not return. The reader knows no program: each program that
// links it defines the function. t01run prints the message as a line on
// standard output and ends with status 1 (runtime/end/fatal.cpp); t01pack,
// which reads images to dump them, throws the message back to the dump,
// which reports it as its own fault (packer/stream_fault.cpp).
#pragma once

namespace t01 {

[[noreturn]] void stream_fault(const char* message);

}  // namespace t01
