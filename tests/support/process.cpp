/*
 * Starts a child with its three standard streams on pipes, feeds and drains them from one poll
 * loop until both outputs close or the deadline passes, then reaps it. The command line goes
 * through emulated before the fork, and the captured standard error through without_emulator_lines
 * after the wait. The scratch folder and the file helpers further down share no state with it.
 */
#include "tests/support/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace t01test {

process_result run_process(const std::vector<std::string>& argv,
                           const process_options& options) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe))
        throw std::runtime_error("pipe failed");

    // args holds pointers into these strings, so they have to live until the exec. Both vectors
    // are built before the fork, which leaves the child nothing to allocate.
    const std::vector<std::string> started = emulated(argv);
    std::vector<char*> args;
    for (const auto& a : started) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // The child must not keep in_pipe[1]: holding a write end of its own input, it would never
        // read end of file.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        // A bad folder shows up as exit code 126 and a failed exec as 127, not as an exception.
        // _exit keeps the child from flushing the parent's stdio buffers a second time.
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        execv(args[0], args.data());
        _exit(127);
    }
    // While the parent held a write end itself, its reads would never report end of file and the
    // loop would run to the deadline.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // Holds for the whole test process from here on: a child that ends without reading its input
    // makes write fail instead of killing the tests.
    signal(SIGPIPE, SIG_IGN);

    process_result result;
    size_t input_done = 0;
    int in_fd = in_pipe[1];
    if (options.input.empty()) { close(in_fd); in_fd = -1; }
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long>(options.timeout_s * 1000));
    bool killed = false;
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        // An interrupted poll leaves revents at the zeros set above, so the pass below does
        // nothing and the next round works out the time left again.
        if (poll(fds, static_cast<nfds_t>(n), static_cast<int>(left)) < 0 && errno != EINTR) break;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            int fd = fds[i].fd;
            if (fd == in_fd) {
                ssize_t w = write(fd, options.input.data() + input_done,
                                  options.input.size() - input_done);
                if (w > 0) input_done += static_cast<size_t>(w);
                if (w < 0 || input_done == options.input.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            char buf[65536];
            ssize_t r = read(fd, buf, sizeof buf);
            std::string& sink = fd == out_fd ? result.out : result.err;
            if (r > 0) {
                sink.append(buf, static_cast<size_t>(r));
            } else {
                close(fd);
                (fd == out_fd ? out_fd : err_fd) = -1;
            }
        }
    }
    for (int fd : {in_fd, out_fd, err_fd})
        if (fd >= 0) close(fd);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // Thrown only after the wait, so that a killed child does not stay behind as a zombie.
    if (killed) throw std::runtime_error("program did not end in time: " + argv[0]);
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.err = without_emulator_lines(result.err);
    return result;
}

scratch_dir::scratch_dir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/t01test.XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

scratch_dir::~scratch_dir() {
    // With an error_code the removal does not throw on a file system error, which in a destructor
    // would end the test process.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + path);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string file_names(const std::string& folder) {
    std::vector<std::string> names;
    // The iterator's order is unspecified, hence the sort before joining.
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    std::string all;
    for (const std::string& n : names) all += (all.empty() ? "" : " ") + n;
    return all;
}

}  // namespace t01test
