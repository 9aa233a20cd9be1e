// Landlock, the kernel's file-system and network restriction of a process
// by itself, as a confined run uses it.
//
// Each level of Landlock (the kernel's ABI version) added rights. The
// runtime knows those in the table of landlock.cpp and asks for every one
// the kernel takes: each is probed with a ruleset that handles it (all of
// a field's together first, then, when the kernel refuses those, each
// alone), which the kernel accepts or refuses, so a kernel whose version
// says more than it has (or less) is taken for what it does. Whatever a level lacks,
// the seccomp filter covers (seccomp_filter.h): no socket at all, no
// truncate(2), no signal to another process, only a few terminal ioctls.
//
// A grant gives, beneath its folder or on its file:
//   write_beneath  read and write files, read folders, truncate, make
//                  regular files and folders, remove files and folders,
//                  link and rename within the grants
//   read_beneath   read files, read folders
//   read_file      read the file
// Never: execute, make device nodes, FIFOs, sockets or symbolic links,
// device ioctls, connecting to named unix sockets. Every network right the
// kernel has is handled with no port granted, and the domain is scoped:
// no abstract unix socket and no signal reaches a process outside it.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/confine/grants.h"

namespace t01 {

struct LandlockSupport {
    int level;             // the level the kernel offers, 0 for none
    std::uint64_t fs;      // the rights the kernel takes, by field
    std::uint64_t net;
    std::uint64_t scoped;
};

// Probed on the first call.
const LandlockSupport& landlock_support();

// The rights a grant of `kind` asks for, of those the kernel takes.
std::uint64_t landlock_rights(GrantKind kind, const LandlockSupport& support);

// Restricts the process to `grants` (PR_SET_NO_NEW_PRIVS must be set);
// false, with errno, when the kernel refuses.
bool landlock_restrict(std::span<const Grant> grants);

}  // namespace t01
