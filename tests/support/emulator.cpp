/*
 * Puts the configured emulator's words in front of i386 programs and filters its own lines out of
 * their error output. emulated() decides by the head of argv[0]'s file, and shell_program() builds
 * on it, writing a wrapper script where one word has become several. With no words configured,
 * argument lists, paths and error text pass through unchanged.
 */
#include "tests/support/emulator.h"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <stdexcept>
#include <string_view>

#include "tests/support/process.h"
#include "tests/support/test_emulator.h"

namespace t01test {

namespace {

// The ELF identification and e_machine of a 32-bit x86 program.
bool is_i386_program(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char head[20] = {};
    const bool whole = read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
    close(fd);
    constexpr unsigned char elf_class_32 = 1;
    constexpr unsigned machine_386 = 3;
    // e_machine is read as little-endian from bytes 18 and 19, so 03 00 gives 3. A file shorter
    // than 20 bytes counts as no program.
    return whole && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F' && head[4] == elf_class_32 &&
           (head[18] | head[19] << 8) == machine_386;
}

}  // namespace

const std::vector<std::string>& emulator() {
    static const std::vector<std::string> words(test_emulator_words.begin(), test_emulator_words.end());
    return words;
}

std::vector<std::string> emulated(const std::vector<std::string>& argv) {
    if (emulator().empty() || argv.empty() || !is_i386_program(argv[0])) return argv;
    std::vector<std::string> all = emulator();
    all.insert(all.end(), argv.begin(), argv.end());
    return all;
}

bool emulator_cannot_send(int sig) { return !emulator().empty() && sig >= SIGRTMAX - 1; }

bool emulator_renumbers(int sig) { return !emulator().empty() && sig >= SIGRTMIN; }

std::string without_emulator_lines(const std::string& err) {
    if (emulator().empty()) return err;
    static constexpr std::string_view own = "qemu: uncaught target signal ";
    std::string kept;
    for (std::size_t at = 0; at < err.size();) {
        std::size_t end = err.find('\n', at);
        // The line takes its newline along, and a last line without one runs to the end of the
        // text, so the kept lines join up byte for byte.
        end = end == std::string::npos ? err.size() : end + 1;
        const std::string_view line(err.data() + at, end - at);
        if (!line.starts_with(own)) kept += line;
        at = end;
    }
    return kept;
}

std::string shell_program(const std::string& path) {
    const std::vector<std::string> words = emulated({path});
    if (words.size() == 1) return path;
    static scratch_dir folder;
    static std::map<std::string, std::string> scripts;
    std::string& script = scripts[path];
    if (script.empty()) {
        // scripts[path] has already inserted the new, empty entry, so the numbers start at 1, and
        // two programs with the same file name in different folders get different scripts.
        script = folder.file(std::to_string(scripts.size()) + "-" + path.substr(path.rfind('/') + 1));
        std::string text = "#!/bin/sh\nexec";
        for (const std::string& word : words) text += " '" + word + "'";
        write_file(script, text + " \"$@\"\n");
        if (chmod(script.c_str(), 0755) != 0) throw std::runtime_error("chmod failed: " + script);
    }
    return script;
}

}  // namespace t01test
