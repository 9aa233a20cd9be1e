#include "output/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "output/output_path.h"
#include "output/pending_files.h"

namespace output {

namespace {

// A temporary name that is taken (left by a run that was killed, or a run
// beside us) is skipped; this many tries are more than enough for that.
constexpr int temp_tries = 100;

// Enough of the output's name to tell whose a left-over temporary file is,
// short enough that the name with its suffix stays within NAME_MAX.
constexpr std::size_t temp_base_max = 200;

// The largest piece handed to one write(), well within ssize_t.
constexpr std::size_t write_piece_max = std::size_t{1} << 30;

bool fail(OutputFile& file, OutputStep step, int error) {
    file.failed = step;
    file.error = error;
    return false;
}

// Writes all of it; answers errno, or 0.
int write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t put = ::write(fd, p, n < write_piece_max ? n : write_piece_max);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return put < 0 ? errno : EIO;
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    return 0;
}

void close_folder(OutputFile& file) {
    if (file.folder_fd >= 0) ::close(file.folder_fd);
    file.folder_fd = -1;
}

// Opens what `path` names (relative to `at`) and writes it where it
// stands; a name behind a handle in /proc (its folder "/proc/self/cwd")
// may not be there yet. A regular file is not cut at the open: a run that
// fails before its first write leaves it as it was.
bool open_in_place(OutputFile& file, int at, const char* path) {
    file.fd = ::openat(at, path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (file.fd < 0) return fail(file, OutputStep::create, errno);
    struct stat st;
    file.cut_to_length = ::fstat(file.fd, &st) == 0 && S_ISREG(st.st_mode);
    return true;
}

// One of the process's descriptors, written as it is: not reopened, so
// its offset and O_APPEND hold, and never closed here.
bool open_descriptor(OutputFile& file, int n) {
    const int flags = ::fcntl(n, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return fail(file, OutputStep::create, EBADF);
    // What the program printed before comes before.
    if (n == STDOUT_FILENO) std::fflush(stdout);
    file.fd = n;
    file.own_fd = false;
    return true;
}

// Creates a new private file beside the output and enters it among the
// pending files; answers errno, or 0. Signals wait meanwhile, so that no
// handler finds the file made but not entered.
int create_temp(OutputFile& file) {
    const std::string head =
        "." + file.name.substr(0, temp_base_max) + "." + std::to_string(::getpid()) + ".";
    for (int n = 0; n < temp_tries; ++n) {
        const std::string name = head + std::to_string(n) + ".tmp";
        sigset_t saved;
        block_ending_signals(saved);
        const int fd = ::openat(file.folder_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        const int error = errno;
        if (fd >= 0) {
            const int slot = pending_add(file.folder_fd, name);
            if (slot < 0) {
                ::unlinkat(file.folder_fd, name.c_str(), 0);
                ::close(fd);
            }
            restore_signals(saved);
            if (slot < 0) return EMFILE;
            file.fd = fd;
            file.temp_name = name;
            file.pending_slot = slot;
            return 0;
        }
        restore_signals(saved);
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

// Only these say that the folder cannot be written; then an existing file
// is written in place, the one way left to write it at all.
bool folder_not_writable(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// The old file's owner and group, as far as the caller may give them: a
// user who is not root keeps the file their own, and may still give it a
// group they are in.
int keep_owner(const OutputFile& file) {
    if (::fchown(file.fd, file.old.st_uid, file.old.st_gid) == 0) return 0;
    if (errno != EPERM) return errno;
    if (::fchown(file.fd, static_cast<uid_t>(-1), file.old.st_gid) == 0 || errno == EPERM) return 0;
    return errno;
}

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Makes a written file whole: owner and group, then the mode (a change of
// owner clears set-id bits), the length, the sync, the close. On failure
// the file is discarded.
bool finish(OutputFile& file) {
    if (!file.own_fd) return true;
    int error = 0;
    if (!file.temp_name.empty()) {
        if (file.replaces) error = keep_owner(file);
        const mode_t mode = file.replaces ? file.old.st_mode & 07777 : new_file_mode();
        if (error == 0 && ::fchmod(file.fd, mode) != 0) error = errno;
    }
    if (error == 0 && file.cut_to_length && ::ftruncate(file.fd, file.written) != 0) error = errno;
    // On the disk before it replaces the old file, so that a power loss
    // leaves the old file or the new one, never an empty one. Never a pipe
    // or a device: only a regular file of ours. What it costs the text
    // tools on a 1 MB input, as whole processes (medians of 101 rounds,
    // measured 2027-01): on ext4 on a virtual disk about 0.6 ms a run
    // (kur_brix 2.7 against 2.1 ms, nestlab 2.4 against 1.8 ms); on a
    // tmpfs nothing measurable (2.33 against 2.34 ms, 2.03 against 2.01).
    if (error == 0 && (!file.temp_name.empty() || file.cut_to_length) && ::fsync(file.fd) != 0) error = errno;
    if (error != 0) {
        output_discard(file);
        return fail(file, OutputStep::write, error);
    }
    const int closed = ::close(file.fd);
    file.fd = -1;
    if (closed != 0) {
        error = errno;
        output_discard(file);
        return fail(file, OutputStep::close, error);
    }
    return true;
}

// How a file was put in place, so that it can be put back.
enum class Placed {
    exchanged,  // the old file holds the temporary name until the end
    created,    // there was no old file
    aside,      // the old file holds `backup`
    busy,       // the name cannot be renamed over: copied in place at the end
    last,       // the last rename: nothing after it can fail
};

struct PutInPlace {
    OutputFile* file;
    Placed how;
    std::string backup;
};

// Puts the temporary file in place so that it can be put back. Answers
// errno, or 0.
int put_reversibly(PutInPlace& put) {
    OutputFile& f = *put.file;
    const char* temp = f.temp_name.c_str();
    const char* name = f.name.c_str();
    const int at = f.folder_fd;
    for (int tries = 0; tries < 3; ++tries) {
        if (::renameat2(at, temp, at, name, RENAME_EXCHANGE) == 0) {
            put.how = Placed::exchanged;
            return 0;
        }
        int error = errno;
        if (error == EBUSY) {
            put.how = Placed::busy;
            return 0;
        }
        if (error == ENOENT) {
            // No old file to keep.
            if (::renameat2(at, temp, at, name, RENAME_NOREPLACE) == 0) {
                put.how = Placed::created;
                return 0;
            }
            error = errno;
            if (error == EEXIST) continue;  // made meanwhile: exchanged after all
            if (error != EINVAL && error != ENOSYS) return error;
            if (::renameat(at, temp, at, name) != 0) return errno;
            put.how = Placed::created;
            return 0;
        }
        if (error != EINVAL && error != ENOSYS) return error;
        // A file system that cannot exchange two names: the old file goes
        // aside first, and comes back if anything after fails.
        put.backup = f.temp_name.substr(0, f.temp_name.size() - 3) + "old";
        if (::renameat(at, name, at, put.backup.c_str()) != 0) {
            error = errno;
            if (error == EBUSY) {
                put.how = Placed::busy;
                return 0;
            }
            if (error != ENOENT) return error;
            if (::renameat(at, temp, at, name) != 0) return errno;
            put.how = Placed::created;
            return 0;
        }
        if (::renameat(at, temp, at, name) != 0) {
            error = errno;
            ::renameat(at, put.backup.c_str(), at, name);
            return error;
        }
        put.how = Placed::aside;
        return 0;
    }
    return EEXIST;
}

int put_last(PutInPlace& put) {
    OutputFile& f = *put.file;
    if (::renameat(f.folder_fd, f.temp_name.c_str(), f.folder_fd, f.name.c_str()) == 0) {
        put.how = Placed::last;
        return 0;
    }
    if (errno != EBUSY) return errno;
    put.how = Placed::busy;
    return 0;
}

void put_back(const PutInPlace& put) {
    const OutputFile& f = *put.file;
    const int at = f.folder_fd;
    switch (put.how) {
        case Placed::exchanged:
            ::renameat2(at, f.temp_name.c_str(), at, f.name.c_str(), RENAME_EXCHANGE);
            break;
        case Placed::created:
            ::unlinkat(at, f.name.c_str(), 0);
            break;
        case Placed::aside:
            ::renameat(at, put.backup.c_str(), at, f.name.c_str());
            break;
        case Placed::busy:
        case Placed::last:
            break;
    }
}

// The whole temporary file copied over a file that cannot be renamed
// over, cut to its length and synced. Answers errno, or 0.
int copy_in_place(const OutputFile& f) {
    const int from = ::openat(f.folder_fd, f.temp_name.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return errno;
    const int to = ::openat(f.folder_fd, f.name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (to < 0) {
        const int error = errno;
        ::close(from);
        return error;
    }
    int error = 0;
    off_t total = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        error = write_all(to, buffer, static_cast<std::size_t>(got));
        if (error != 0) break;
        total += got;
    }
    if (error == 0 && ::ftruncate(to, total) != 0) error = errno;
    if (error == 0 && ::fsync(to) != 0) error = errno;
    if (::close(to) != 0 && error == 0) error = errno;
    ::close(from);
    return error;
}

// The bookkeeping of a file put in place: its temporary name is gone (or
// holds the old file, which goes now).
void forget_temp(OutputFile& f, const PutInPlace* put) {
    if (put && (put->how == Placed::exchanged || put->how == Placed::busy))
        ::unlinkat(f.folder_fd, f.temp_name.c_str(), 0);
    if (put && put->how == Placed::aside) ::unlinkat(f.folder_fd, put->backup.c_str(), 0);
    pending_remove(f.pending_slot);
    f.pending_slot = -1;
    f.temp_name.clear();
    close_folder(f);
}

}  // namespace

bool same_file(const char* a, const char* b) {
    struct stat sa;
    struct stat sb;
    // Only a regular file is lost by writing over it; "in:/dev/stdin
    // out:/dev/stdout" on one terminal is no conflict.
    return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool same_output(const char* a, const char* b) {
    if (same_file(a, b)) return true;
    const ResolvedOutput ra = resolve_output(a);
    const ResolvedOutput rb = resolve_output(b);
    if (ra.error != 0 || rb.error != 0 || ra.target != OutputTarget::missing || rb.target != OutputTarget::missing ||
        ra.name != rb.name)
        return false;
    struct stat fa;
    struct stat fb;
    return ::stat(ra.folder.empty() ? "." : ra.folder.c_str(), &fa) == 0 &&
           ::stat(rb.folder.empty() ? "." : rb.folder.c_str(), &fb) == 0 && fa.st_dev == fb.st_dev &&
           fa.st_ino == fb.st_ino;
}

bool output_in_place(const char* path) {
    const ResolvedOutput where = resolve_output(path);
    if (where.error != 0) return false;
    // Opened only where it may be replaced: a FIFO would wait for a reader.
    if (where.target == OutputTarget::descriptor || where.target == OutputTarget::in_place) return true;
    // A file mounted over a name of its own (a bound file) cannot be
    // renamed over: it gets its content copied in place at the end.
    if (where.target == OutputTarget::regular) {
        struct statx sx {};
        const std::string file = (where.folder.empty() ? std::string(".") : where.folder) + "/" + where.name;
        if (::statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0 &&
            (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
            return true;
    }
    OutputFile file;
    if (!output_open(file, path)) return false;
    const bool in_place = file.temp_name.empty();
    output_discard(file);
    return in_place;
}

bool output_open(OutputFile& file, const char* path) {
    file = OutputFile{};
    // No file name to put a temporary file beside: "" or "folder/".
    const std::size_t length = std::strlen(path);
    if (length == 0) return fail(file, OutputStep::create, ENOENT);
    if (path[length - 1] == '/') return fail(file, OutputStep::create, EISDIR);

    const ResolvedOutput where = resolve_output(path);
    if (where.error != 0) return fail(file, OutputStep::create, where.error);
    if (where.target == OutputTarget::descriptor) return open_descriptor(file, where.descriptor);
    if (where.target == OutputTarget::in_place) return open_in_place(file, AT_FDCWD, where.in_place_path.c_str());

    file.folder_fd = ::open(where.folder.empty() ? "." : where.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (file.folder_fd < 0) return fail(file, OutputStep::create, errno);
    file.name = where.name;
    file.replaces = where.target == OutputTarget::regular;
    file.old = where.st;
    // A file we may not write is refused as a direct write would be,
    // although the folder would let us replace it.
    if (file.replaces && ::faccessat(file.folder_fd, file.name.c_str(), W_OK, 0) != 0) {
        const int error = errno;
        close_folder(file);
        return fail(file, OutputStep::create, error);
    }
    const int error = create_temp(file);
    if (error == 0) return true;
    if (file.replaces && folder_not_writable(error)) {
        const bool opened = open_in_place(file, file.folder_fd, file.name.c_str());
        close_folder(file);
        file.replaces = false;
        return opened;
    }
    close_folder(file);
    return fail(file, OutputStep::create, error);
}

bool output_write(OutputFile& file, const void* bytes, std::size_t n) {
    const int error = write_all(file.fd, static_cast<const char*>(bytes), n);
    if (error != 0) {
        output_discard(file);
        return fail(file, OutputStep::write, error);
    }
    file.written += static_cast<off_t>(n);
    return true;
}

bool output_commit(OutputFile& file) {
    OutputFile* const one[] = {&file};
    return output_commit_all(one);
}

bool output_commit_all(std::span<OutputFile* const> files) {
    for (OutputFile* f : files) {
        if (finish(*f)) continue;
        for (OutputFile* other : files) if (other != f) output_discard(*other);
        return false;
    }

    // Renamed in turn, each but the last so that it can be put back; a
    // signal waits until all are in place or all are back.
    sigset_t saved;
    block_ending_signals(saved);
    std::vector<PutInPlace> puts;
    OutputFile* last = nullptr;
    for (OutputFile* f : files) if (!f->temp_name.empty()) last = f;
    auto give_up = [&](OutputFile& f, int error) {
        for (auto p = puts.rbegin(); p != puts.rend(); ++p) put_back(*p);
        for (OutputFile* g : files) output_discard(*g);
        restore_signals(saved);
        return fail(f, OutputStep::rename, error);
    };
    for (OutputFile* f : files) {
        if (f->temp_name.empty()) continue;
        PutInPlace put{f, Placed::last, {}};
        const int error = f == last ? put_last(put) : put_reversibly(put);
        if (error != 0) return give_up(*f, error);
        puts.push_back(put);
    }
    // What cannot be put back comes when everything else is in place.
    for (const PutInPlace& put : puts) {
        if (put.how != Placed::busy) continue;
        const int error = copy_in_place(*put.file);
        if (error != 0) return give_up(*put.file, error);
    }
    for (const PutInPlace& put : puts) forget_temp(*put.file, &put);
    for (OutputFile* f : files) close_folder(*f);
    restore_signals(saved);
    return true;
}

void output_discard(OutputFile& file) {
    if (file.fd >= 0 && file.own_fd) ::close(file.fd);
    file.fd = -1;
    // Removed before it is forgotten: a handler in between removes it
    // once more, and finds it gone.
    if (!file.temp_name.empty()) ::unlinkat(file.folder_fd, file.temp_name.c_str(), 0);
    forget_temp(file, nullptr);
}

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

bool flush_standard_output(int& error) {
    if (std::fflush(stdout) != 0) {
        error = errno;
        return false;
    }
    // An earlier implicit flush failed and took its bytes and errno with it.
    error = EIO;
    return std::ferror(stdout) == 0;
}

}  // namespace output
