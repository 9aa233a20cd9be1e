// Writing an output file so that it is either complete or not there.
//
// kur_brix, nestlab and t01pack write every output through these calls:
//
//   same_file       before anything is deleted or opened for writing, an
//                   output that is one of the inputs is refused; "the same"
//                   means the same device and inode once links are
//                   followed, so "./x.o", a symlink or a hard link to x.o
//                   is x.o
//   output_open     a regular file (or a name that does not exist yet) is
//                   written to a new temporary file in its folder; anything
//                   else (a device such as /dev/full, a FIFO) is written in
//                   place, as it must be
//   output_write    every byte reaches the file or the run fails
//   output_commit   the close is checked, then the temporary file is
//                   renamed over the output in one step
//
// So a write that fails (a full disk, the file-size limit, a failed close)
// never leaves a cut output, and an old output is replaced only by a
// complete new one. After a failure the temporary file, the one file this
// run created, is removed; nothing else ever is. The caller reports the
// failure from `failed` and `error` in its own words.
//
// A symlink to a regular file is written through: the file it points to is
// replaced and the link stays a link.
//
// Under a file-size limit (ulimit -f) the kernel kills a process whose write
// passes the limit with SIGXFSZ; `ignore_file_size_signal` makes such a
// write fail with EFBIG instead, so that it is reported like any other.
#pragma once

#include <cstddef>
#include <string>

namespace output {

// Which step of writing an output failed.
enum class OutputStep { none, create, write, close, rename };

struct OutputFile {
    std::string path;       // the file the output replaces (a link's target)
    std::string temp_path;  // the temporary file, or empty when written in place
    int fd = -1;            // open while writing
    OutputStep failed = OutputStep::none;
    int error = 0;          // errno of the failed step
};

// True when `a` and `b` both name one existing regular file.
bool same_file(const char* a, const char* b);

// Opens the output `path` for writing (see above). On failure answers false
// with `failed` and `error` set.
bool output_open(OutputFile& file, const char* path);

// Writes all `n` bytes. On failure the file is discarded and false answered.
bool output_write(OutputFile& file, const void* bytes, std::size_t n);

// Closes the file and puts it in place. On failure the file is discarded
// and false answered.
bool output_commit(OutputFile& file);

// Closes the file and removes the temporary file; an output written in
// place stays as far as it was written.
void output_discard(OutputFile& file);

void ignore_file_size_signal();

// Flushes standard output; false when it or an earlier write to it failed,
// with the errno in `error` (EIO when the failure's own is gone).
bool flush_standard_output(int& error);

}  // namespace output
