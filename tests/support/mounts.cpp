/*
 * Mounts file systems for a test in a mount namespace private to the test process, and detaches
 * them afterwards. Each scoped_mount goes through enter_private_mounts() before it mounts, and a
 * failure is left in error instead of being thrown, so the caller has to look there. private_dev
 * adds its links only once its member dev has mounted without error.
 */
#include "tests/support/mounts.h"

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace t01test {

bool enter_private_mounts(std::string& why) {
    static int entered = -1;
    static std::string reason;
    // Tried once per process: -1 is untried, 0 failed, 1 entered. Later calls get the first answer
    // and its reason.
    if (entered < 0) {
        entered = 0;
        // A new namespace inherits shared propagation from the old one, so its mounts are then
        // made private recursively; otherwise those made here could also appear outside.
        if (unshare(CLONE_NEWNS) != 0) {
            reason = std::string("no private mount namespace: ") + std::strerror(errno);
        } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            reason = std::string("mounts cannot be made private: ") + std::strerror(errno);
        } else {
            entered = 1;
        }
    }
    why = reason;
    return entered == 1;
}

scoped_mount::scoped_mount(const std::string& type, const std::string& source, const std::string& target_,
                           const std::string& data, bool read_only)
    : target(target_) {
    std::string why;
    if (!enter_private_mounts(why)) {
        error = why;
        return;
    }
    const bool bind = type == "bind";
    int r = bind ? mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr)
                 : mount("none", target.c_str(), type.c_str(), 0, data.c_str());
    // A bind mount takes its read-only flag in a second step; without one
    // it keeps that of the mount its source lies on.
    if (r == 0 && bind)
        r = mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | (read_only ? MS_RDONLY : 0), nullptr);
    if (r != 0) error = "mount " + type + " at " + target + ": " + std::strerror(errno);
}

scoped_mount::~scoped_mount() {
    // Detached lazily, since a plain unmount fails with EBUSY while a file below the target is
    // still open.
    if (error.empty()) umount2(target.c_str(), MNT_DETACH);
}

private_dev::private_dev() {
    if (!dev.error.empty()) return;
    const char* links[][2] = {{"/proc/self/fd/0", "/dev/stdin"},
                              {"/proc/self/fd/1", "/dev/stdout"},
                              {"/proc/self/fd/2", "/dev/stderr"},
                              {"/proc/self/fd", "/dev/fd"}};
    for (const auto& l : links)
        if (symlink(l[0], l[1]) != 0) dev.error = std::string("symlink ") + l[1] + ": " + std::strerror(errno);
}

}  // namespace t01test
