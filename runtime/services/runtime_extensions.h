// The runtime extensions: services of this runtime beyond the service set
// it implements, for what that set cannot express (an open that may fail,
// byte-exact output and a second stream, standard input, a terminal test,
// memory that may run out, a fine clock, seeking, the console's size).
//
// They form one block of extension numbers, 0x100 to 0x1ff behind the
// extension service number, that the service set leaves undefined; every
// other number, defined or not, goes to the service set's table, so an
// image that calls none of them runs exactly as on a runtime without the
// block. rtx_query answers which numbers of the block this runtime has; on
// a runtime without the block any of them, the query too, takes the
// undefined extension's error path.
//
// Where a service of the block can fail it answers a negative number, the
// negated code of `RtxError`, in place of its result: the application's C
// library turns it into its errno.
#pragma once

#include <cstdint>

namespace t01 {

inline constexpr std::uint32_t runtime_extension_first = 0x100;
inline constexpr std::uint32_t runtime_extension_last = 0x1ff;

enum class RtxError : std::int32_t {
    not_found = 1,          // no such file
    permission = 2,         // permission denied, or a read-only file system
    is_directory = 3,       // the name is a folder
    no_free_slot = 4,       // slots 4..63 are all open
    io = 5,                 // any other failure of the host
    bad_stream = 6,         // no such standard stream, or the slot is not open for this
    invalid = 7,            // an operand out of its range
    not_seekable = 8,       // a pipe or a terminal
    no_space = 9,           // the disk, or the file-size limit, is full
    not_directory = 10,     // a folder of the name is a file
    name_too_long = 11,
    broken_pipe = 12,       // the reader of standard output went away
};

// The answer for a host error (errno): the code negated.
std::int32_t rtx_failure(int host_error);
inline std::int32_t rtx_failure(RtxError e) { return -static_cast<std::int32_t>(e); }

}  // namespace t01
