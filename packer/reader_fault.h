// The runtime's readers that t01pack shares end the process on a fault, with
// the loader's own message on standard output: the nibble reader under
// --dump ("error-4", "getlen: too long.", ...) and the compact-form
// expansion under --unpack ("Broken .t01 format"). In t01pack their
// `t01::fatal_line` and `t01::fatal_verbatim` (runtime_end.cpp) throw the
// message as a `reader_fault` instead, and the caller reports it in
// t01pack's way: one line on standard error that names the file.
#pragma once

#include <array>

namespace pack {

struct reader_fault {
    std::array<char, 128> message;  // NUL-terminated, without a line end
};

}  // namespace pack
