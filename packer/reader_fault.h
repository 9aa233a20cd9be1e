// The shared nibble reader ends its reading on a malformed stream through
// `t01::stream_fault`, with the loader's own message ("error-4", "getlen:
// too long.", ...). In t01pack (stream_fault.cpp) the message is thrown as
// a `ReaderFault`, and the dump reports it in t01pack's way: one line on
// standard error that names the file.
#pragma once

#include <array>

namespace pack {

struct ReaderFault {
    std::array<char, 128> message;  // NUL-terminated, without a line end
};

}  // namespace pack
