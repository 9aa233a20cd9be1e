// What an output's name leads to, found one step at a time.
//
// An output name may lead through links to a regular file (which is then
// replaced beside itself), to a name not there yet in an existing folder
// (which is created), to a device, a FIFO or a folder (written in place,
// never renamed over), or to one of the process's own descriptors:
// "/dev/stdout", "/dev/stderr", "/dev/stdin", "/dev/fd/N",
// "/proc/self/fd/N", "/proc/thread-self/fd/N" and "/proc/PID/fd/N" of this
// process name descriptor N itself, which is written as it is (its offset,
// its O_APPEND), not reopened: the file behind standard output is the
// shell's ">> log", and replacing it would lose the log.
//
// So the links are followed here, not by the kernel: each component is
// looked at with lstat and each link read with readlink, at most
// `link_steps_max` of them. A link inside /proc (other than "self" and
// "thread-self", which lead to this process's folder) is no link to a
// place but a handle on an open file, a folder or a program; it is never
// followed to a name that could be renamed over: the name that leads
// through it is opened in place, as the system opens it.
#pragma once

#include <string>
#include <sys/stat.h>

namespace output {

enum class OutputTarget {
    regular,     // an existing regular file: `folder`, `name`, `st`
    missing,     // no such name yet in the existing folder `folder`
    in_place,    // anything else, opened as `in_place_path` names it
    descriptor,  // one of the process's descriptors: `descriptor`
};

struct ResolvedOutput {
    OutputTarget target = OutputTarget::missing;
    std::string folder;         // "" for the current folder
    std::string name;           // the last component, in `folder`
    std::string in_place_path;  // what to open for `in_place`
    int descriptor = -1;
    bool through_proc = false;  // some step went through /proc or /dev/fd
    struct stat st {};          // of a regular file
    int error = 0;              // errno when the name leads nowhere (then nothing else holds)
};

constexpr int link_steps_max = 40;  // as many as the kernel follows

// Where `path` leads; `error` is set when it cannot be resolved (a missing
// folder, a loop of links, a name too long).
ResolvedOutput resolve_output(const char* path);

// Whether the old output that the text tools delete before their run may
// go: a regular file, or a link that leads to one without passing through
// /proc or /dev/fd. A device, a FIFO, a descriptor, or a link to any of
// them is never removed.
bool removable_output(const char* path);

}  // namespace output
