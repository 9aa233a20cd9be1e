// Writing an output file so that it is either complete or not there.
//
// kur_brix, nestlab and t01pack write every output through these calls:
//
//   same_file          before anything is deleted or opened for writing, an
//                      output that is one of the inputs is refused; "the
//                      same" means the same device and inode once links are
//                      followed, so "./x.o", a symlink or a hard link to x.o
//                      is x.o
//   output_open        where the name leads is found step by step
//                      (output_path.h); a regular file, or a name not there
//                      yet, is written to a new temporary file in its folder;
//                      one of the process's descriptors (/dev/stdout,
//                      /proc/self/fd/1, ...) is written through that
//                      descriptor; anything else (a device such as /dev/full,
//                      a FIFO) is written in place, as it must be
//   output_write       every byte reaches the file or the run fails
//   output_commit      the temporary file gets the old file's owner and
//                      group (as far as the caller may), then its mode (or,
//                      for a new output, 0666 less the umask), is synced and
//                      closed, each step checked, and then renamed over the
//                      output in one step
//   output_commit_all  the same for several outputs that belong together
//                      (an image and its map): all are made whole first, then
//                      renamed in the order given; a rename that fails puts
//                      back the ones before it, so afterwards all are new or
//                      all are old
//
// So a write that fails (a full disk, the file-size limit, a failed sync or
// close) never leaves a cut output, and an old output is replaced only by a
// complete new one. A replaced file is a new file: a hard link to the old
// one keeps the old content.
//
// The temporary file is created private (0600) and relative to a
// descriptor of the output's folder, so its name fits wherever the
// output's own does. When it cannot be made, the output is written in
// place only where its folder cannot be written (EACCES, EPERM, EROFS);
// any other reason (no free inode, a quota, every temporary name taken)
// fails the run with the old file as it was. A file that the rename cannot
// replace (a bind-mounted file: EBUSY) gets the complete content copied in
// place. After a failure the temporary file, the one file this run created,
// is removed, also when a signal ends the run (pending_files.h); nothing
// else ever is. The caller reports the failure from `failed` and `error` in
// its own words.
//
// Under a file-size limit (ulimit -f) the kernel kills a process whose write
// passes the limit with SIGXFSZ; `ignore_file_size_signal` makes such a
// write fail with EFBIG instead, so that it is reported like any other.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace output {

// Which step of writing an output failed. A failed sync, or a failed
// change of owner or mode, is a failed write.
enum class OutputStep { none, create, write, close, rename };

struct OutputFile {
    int folder_fd = -1;     // the output's folder, while a temporary file is in it
    std::string name;       // the output's name in that folder
    std::string temp_name;  // the temporary file there, or empty when written in place
    int fd = -1;            // open while writing
    bool own_fd = true;     // false for a descriptor of the process: never closed
    bool cut_to_length = false;  // a regular file written in place: cut behind what was written
    bool replaces = false;  // an old file is replaced: `old` holds its owner, group and mode
    struct stat old {};
    off_t written = 0;
    int pending_slot = -1;  // its entry among the temporary files (pending_files.h)
    OutputStep failed = OutputStep::none;
    int error = 0;          // errno of the failed step
};

// True when `a` and `b` both name one existing regular file.
bool same_file(const char* a, const char* b);

// True when the outputs `a` and `b` lead to one file: one existing regular
// file (same_file), or one name not there yet in one folder, which the
// second output written would replace.
bool same_output(const char* a, const char* b);

// True when `path` would be written where it stands, not to a new file
// beside it (see output_open): a device, a FIFO, a descriptor, or a file
// in a folder that cannot be written. A failed write there would leave a
// cut file. A file that may be replaced is opened to find out, and
// discarded unwritten; false also when it cannot be opened at all.
bool output_in_place(const char* path);

// Opens the output `path` for writing (see above). On failure answers false
// with `failed` and `error` set.
bool output_open(OutputFile& file, const char* path);

// Writes all `n` bytes. On failure the file is discarded and false answered.
bool output_write(OutputFile& file, const void* bytes, std::size_t n);

// Makes the file whole and puts it in place. On failure the file is
// discarded and false answered.
bool output_commit(OutputFile& file);

// Makes every file whole, then puts them in place in the order given: all
// or none. On failure every one is discarded, the one that failed carries
// `failed` and `error`, and false is answered.
bool output_commit_all(std::span<OutputFile* const> files);

// Closes the file and removes the temporary file; an output written in
// place stays as far as it was written.
void output_discard(OutputFile& file);

void ignore_file_size_signal();

// Flushes standard output; false when it or an earlier write to it failed,
// with the errno in `error` (EIO when the failure's own is gone).
bool flush_standard_output(int& error);

}  // namespace output
