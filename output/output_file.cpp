#include "output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The file a link points to, so that the link itself stays; a dangling
// link is replaced.
std::string link_target(const char* path) {
    struct stat st;
    if (::lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = ::realpath(path, nullptr);
    if (!real) return path;
    std::string target = real;
    std::free(real);
    return target;
}

bool open_in_place(OutputFile& file) {
    file.fd = ::open(file.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    return file.fd >= 0 || fail(file, OutputStep::create, errno);
}

// Creates a new file beside `file.path`; answers errno, or 0.
int create_temp(OutputFile& file) {
    const std::size_t slash = file.path.rfind('/');
    const std::size_t base_at = slash == std::string::npos ? 0 : slash + 1;
    const std::string head = file.path.substr(0, base_at) + "." +
                             file.path.substr(base_at, temp_base_max) + "." +
                             std::to_string(::getpid()) + ".";
    for (int n = 0; n < temp_tries; ++n) {
        std::string name = head + std::to_string(n) + ".tmp";
        file.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file.fd >= 0) {
            file.temp_path = std::move(name);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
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

bool output_open(OutputFile& file, const char* path) {
    file = OutputFile{};
    file.path = link_target(path);
    // No file name to put a temporary file beside: "" or "folder/".
    if (file.path.empty()) return fail(file, OutputStep::create, ENOENT);
    if (file.path.back() == '/') return fail(file, OutputStep::create, EISDIR);

    struct stat st;
    const bool exists = ::stat(file.path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return open_in_place(file);
    // A file we may not write is refused as a direct write would be,
    // although the folder would let us replace it.
    if (exists && ::access(file.path.c_str(), W_OK) != 0) return fail(file, OutputStep::create, errno);

    const int error = create_temp(file);
    if (error == 0) {
        if (exists) ::fchmod(file.fd, st.st_mode & 0777);  // keep its permissions; a failure changes nothing else
        return true;
    }
    // A folder we may not write, holding a file we may: written in place,
    // as before there were temporary files.
    if (exists) return open_in_place(file);
    return fail(file, OutputStep::create, error);
}

bool output_write(OutputFile& file, const void* bytes, std::size_t n) {
    const char* p = static_cast<const char*>(bytes);
    while (n > 0) {
        const ssize_t put = ::write(file.fd, p, n < write_piece_max ? n : write_piece_max);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            const int error = put < 0 ? errno : EIO;
            output_discard(file);
            return fail(file, OutputStep::write, error);
        }
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

bool output_commit(OutputFile& file) {
    const int closed = ::close(file.fd);
    file.fd = -1;
    if (closed != 0) {
        const int error = errno;
        output_discard(file);
        return fail(file, OutputStep::close, error);
    }
    if (file.temp_path.empty()) return true;
    if (::rename(file.temp_path.c_str(), file.path.c_str()) != 0) {
        const int error = errno;
        output_discard(file);
        return fail(file, OutputStep::rename, error);
    }
    file.temp_path.clear();
    return true;
}

void output_discard(OutputFile& file) {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    if (!file.temp_path.empty()) ::unlink(file.temp_path.c_str());
    file.temp_path.clear();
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
