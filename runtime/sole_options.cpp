// --binfmt prints the two entries for the kernel's binfmt_misc that make an
// image start by its own name (`chmod +x app.t01; ./app.t01 one two`), in
// the form /proc/sys/fs/binfmt_misc/register and systemd's binfmt.d take:
//
//   :name:M:offset:magic::interpreter:
//
// One matches the image magic at offset 0, with which every image form
// begins (the plain and the simple header, the compact form); the other a
// container's signature behind its method byte, whatever it holds (t01run
// says "Not TOMBOL01 file." of a container that holds no image). Every byte
// is written \xHH, so no byte of a magic reads as a separator. The
// interpreter is this t01run by its absolute path, and neither entry has
// flags: without P the kernel starts `t01run ./app.t01 one two`, the line
// the user would have typed, so the application sees the same command line
// and t01run's own options stay where they are (`t01run -noadc ./app.t01`);
// without O and C t01run opens the file by its name itself, with the
// user's rights.
#include "runtime/sole_options.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <unistd.h>

#include "codec/container/container.h"
#include "runtime/end/process_end.h"
#include "format/image.h"
#include "cmake/t01_version.h"

namespace t01 {

namespace {

// What follows the usage line.
constexpr char help[] =
    "Runs the TOMBOL01 application image app-file (the name as typed, with .t01,\n"
    "and both again in the folder of t01run): plain, in a VELTACMP container or\n"
    "in the compact form. Options stand before the app file; every argument\n"
    "behind it is the application's.\n"
    "  -lc         sets the runtime's lc option bit\n"
    "  -noadc      files the application opens for reading are not unpacked\n"
    "  -confine    run the application confined by the kernel: it reads and writes\n"
    "              beneath the current folder and reads the files its arguments\n"
    "              name, nothing else (see the man page)\n"
    "  -dir=PATH   confined, reading and writing beneath PATH instead (repeatable)\n"
    "  -ro=PATH    confined, also reading PATH (repeatable)\n"
    "  -unconfined not confined, whatever T01RUN_CONFINE=1 says\n"
    "  --help      this text (as the only argument)\n"
    "  --version   the version (as the only argument)\n"
    "  --binfmt    the kernel's binfmt_misc entries that start an image by its\n"
    "              name, with this t01run (as the only argument)\n"
    "Other options are ignored (those that begin like the four above are refused).\n"
    "Among the application's arguments:\n"
    "  -t01run-lc, -t01run-noadc\n"
    "              the same as the options, hidden from the application\n"
    "  -usage      the application's usage text\n"
    "Exit status: 0 the application ended normally, 1 a fault (one message on\n"
    "standard output), any other the status the application ended with; a fault\n"
    "in its code ends the run by the signal.\n";

// One entry: the name, the magic's offset and bytes, the interpreter.
void print_entry(const char* name, std::size_t offset, std::span<const std::uint8_t> magic, const char* interpreter) {
    std::printf(":%s:M:%zu:", name, offset);
    for (const std::uint8_t byte : magic) std::printf("\\x%02x", byte);
    std::printf("::%s:\n", interpreter);
}

[[noreturn]] void refuse(const char* what, const char* detail) {
    std::fprintf(stderr, "t01run: --binfmt: %s: %s\n", what, detail);
    process_end(1);
}

[[noreturn]] void print_binfmt() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof self - 1)
        refuse("where t01run lies cannot be read", "/proc/self/exe");
    self[length] = '\0';
    // The entry's fields are separated by ':' and the entry ends at its line.
    if (std::strpbrk(self, ":\n") != nullptr) refuse("an entry cannot hold the path of t01run", self);
    print_entry("t01", 0, image_magic, self);
    print_entry("t01-container", container_signature_at, container_signature, self);
    process_end(0);
}

}  // namespace

void answer_sole_option(int argc, char** argv) {
    if (argc != 2) return;
    const char* arg = argv[1];
    if (std::strcmp(arg, "--help") == 0) {
        std::fputs(usage_line, stdout);
        std::fputs(help, stdout);
        process_end(0);
    }
    if (std::strcmp(arg, "--version") == 0) {
        std::printf("t01run %s\n", toolchain_version);
        process_end(0);
    }
    if (std::strcmp(arg, "--binfmt") == 0) print_binfmt();
}

}  // namespace t01
