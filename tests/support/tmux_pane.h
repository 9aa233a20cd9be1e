// A program in a real terminal: a tmux server of its own (its socket and
// configuration in a scratch folder) running a shell script in one pane of
// the given size, whose screen the test reads and into which it types.
#pragma once

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace t01test {

inline bool have_tmux() { return access("/usr/bin/tmux", X_OK) == 0; }

struct Pane {
    scratch_dir dir;
    explicit Pane(const std::string& script, int columns = 80, int rows = 24) {
        write_file(dir.file("tmux.conf"), "set -g status off\n");
        write_file(dir.file("run.sh"), "cd " + dir.path + "\n" + script);
        tmux({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows),
              "bash " + dir.file("run.sh")});
    }
    ~Pane() { tmux({"kill-server"}); }
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;
    process_result tmux(std::vector<std::string> args) {
        std::vector<std::string> all = {"/usr/bin/tmux", "-S", dir.file("tmux.sock"), "-f", dir.file("tmux.conf")};
        all.insert(all.end(), args.begin(), args.end());
        return run_process(all);
    }
    std::string screen(bool colours = false) {
        return colours ? tmux({"capture-pane", "-p", "-e"}).out : tmux({"capture-pane", "-p"}).out;
    }
    bool shows(const std::string& text) {
        return wait_until([&] { return screen().find(text) != std::string::npos; }, std::chrono::milliseconds(10000));
    }
    // The script's file `name` once it is there (the script writes it last).
    bool wrote(const std::string& name) {
        return wait_until([&] { return file_exists(dir.file(name)); }, std::chrono::milliseconds(10000));
    }
};

}  // namespace t01test
