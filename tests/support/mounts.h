// File systems that a test mounts for itself: a tmpfs with no inode to
// spare, a file bound over another, a read-only view of a folder, a /dev
// of its own. They live in a private mount namespace that the test
// process enters first (as root), so that neither the machine nor another
// test sees them; the programs the test starts inherit it.
#pragma once

#include <string>

namespace t01test {

// Enters a private mount namespace (once per process). False, with the
// reason in `why`, where the machine does not allow it (not root).
bool enter_private_mounts(std::string& why);

// A mount at `target` while the value lives: `type` "tmpfs" with its
// options in `data`, or "bind" of `source` (read-only with `read_only`,
// writable otherwise, also where the source lies in a read-only view).
struct scoped_mount {
    std::string target;
    std::string error;  // empty when mounted
    scoped_mount(const std::string& type, const std::string& source, const std::string& target,
                 const std::string& data = "", bool read_only = false);
    ~scoped_mount();
    scoped_mount(const scoped_mount&) = delete;
    scoped_mount& operator=(const scoped_mount&) = delete;
};

// A tmpfs over /dev holding only what the descriptor names need: stdin,
// stdout and stderr as links into /proc/self/fd, and fd itself. So a
// program that wrongly replaced /dev/stdout replaces the copy.
struct private_dev {
    scoped_mount dev{"tmpfs", "", "/dev", "mode=755"};
    private_dev();
};

}  // namespace t01test
