// Runs one of our programs as a child process, the way a user does, and
// collects what it printed and how it ended.
#pragma once

#include <string>
#include <vector>

#include "tests/support/emulator.h"

namespace t01test {

struct process_result {
    int exit_code = -1;  // exit status, or -1 when ended by a signal
    int signal = 0;      // the signal that ended it, or 0
    std::string out;     // everything written to standard output
    std::string err;     // everything written to standard error
};

struct process_options {
    std::string input;        // bytes fed to standard input (then end of input)
    std::string cwd;          // working folder, or empty for the current one
    double timeout_s = 30.0;  // the child is killed after this long (a hang)
};

// argv[0] is the program's path; it is passed on as argv[0] as well.
process_result run_process(const std::vector<std::string>& argv,
                           const process_options& options = {});

// A fresh empty folder under TMPDIR, removed with its content when the
// value goes out of scope.
struct scratch_dir {
    std::string path;
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

// The names in `folder`, sorted and separated by blanks: what a run left
// behind, temporary files included.
std::string file_names(const std::string& folder);

}  // namespace t01test
