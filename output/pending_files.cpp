#include "output/pending_files.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "process/ending_signals.h"

namespace output {

namespace {

struct PendingFile {
    std::atomic<int> folder_fd{-1};  // -1: the entry is free
    char name[256];                  // NAME_MAX and its NUL
};

static_assert(std::atomic<int>::is_always_lock_free);

PendingFile pending[pending_files_max];
bool handlers_installed = false;

void remove_pending_and_end(int sig) {
    for (PendingFile& p : pending) {
        const int fd = p.folder_fd.load();
        if (fd >= 0) ::unlinkat(fd, p.name, 0);
    }
    t01::raise_default(sig);
}

sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig = 1; sig <= SIGRTMAX; ++sig)
        if (t01::ends_by_default(sig)) sigaddset(&set, sig);
    return set;
}

void install_handlers() {
    handlers_installed = true;
    struct sigaction sa {};
    sa.sa_handler = remove_pending_and_end;
    sa.sa_mask = ending_signals();  // one handler at a time
    // Installed and looked at in one call (a run starts with them all at
    // their defaults); one that was not is given back its own. The C
    // library keeps a few signals for itself: sigaction refuses them.
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
        if (!t01::ends_by_default(sig)) continue;
        struct sigaction old {};
        if (::sigaction(sig, &sa, &old) != 0) continue;
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) ::sigaction(sig, &old, nullptr);
    }
}

}  // namespace

int pending_add(int folder_fd, const std::string& name) {
    if (!handlers_installed) install_handlers();
    if (name.size() >= sizeof pending[0].name) return -1;
    for (int i = 0; i < pending_files_max; ++i) {
        PendingFile& p = pending[i];
        if (p.folder_fd.load() >= 0) continue;
        std::memcpy(p.name, name.c_str(), name.size() + 1);
        p.folder_fd.store(folder_fd);
        return i;
    }
    return -1;
}

void pending_remove(int slot) {
    if (slot >= 0 && slot < pending_files_max) pending[slot].folder_fd.store(-1);
}

void block_ending_signals(sigset_t& saved) {
    static const sigset_t ending = ending_signals();
    ::sigprocmask(SIG_BLOCK, &ending, &saved);
}

void restore_signals(const sigset_t& saved) { ::sigprocmask(SIG_SETMASK, &saved, nullptr); }

}  // namespace output
