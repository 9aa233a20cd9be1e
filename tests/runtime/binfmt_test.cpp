// An application started by its own name: `t01run --binfmt`'s entries
// registered with the kernel's binfmt_misc, `./app.t01 one two` runs as
// `t01run ./app.t01 one two` does. The entries go into a binfmt_misc of the
// test's own, mounted in a user namespace (unshare -U, also for root),
// never into the machine's; where the kernel has no such private one (before
// Linux 6.7) the test says so and is skipped.
//
// Under the emulator (emulator.h) the private table also sends i386
// programs to it, as qemu-user-binfmt does on an ARM host: the kernel then
// starts t01run, the entries' interpreter, behind the emulator.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/runtime/guest_run.h"

namespace {

using namespace t01test;
namespace fs = std::filesystem;

// The entry of the emulator for i386 programs: an ELF of class 32, little
// endian, an executable (type 2) for the 386 (machine 3).
std::string emulator_entry() {
    return ":t01test-i386:M::"
           "\\x7f\\x45\\x4c\\x46\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00:"
           "\\xff\\xff\\xff\\xff\\xff\\xff\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\xff\\xff\\xff\\xff:" +
           emulator()[0] + ":";
}

// Mounts a binfmt_misc at $1 in a user and mount namespace of its own,
// registers (the emulator's entry, then) every line `$2 --binfmt` prints,
// and runs the rest of the command line there.
const char private_binfmt[] =
    "mount -t binfmt_misc t01test \"$1\" 2>/dev/null || { echo 'no private binfmt_misc' >&2; exit 125; }\n"
    "[ -z \"$3\" ] || printf '%s\\n' \"$3\" > \"$1/register\" || exit 126\n"
    "\"$2\" --binfmt > \"$1.entries\" || exit 126\n"
    "while IFS= read -r entry; do printf '%s\\n' \"$entry\" > \"$1/register\" || exit 126; done < \"$1.entries\"\n"
    "shift 3\n"
    "exec \"$@\"\n";

struct Registered {
    scratch_dir dir;
    std::string table = dir.file("binfmt");

    Registered() { fs::create_directory(table); }

    // `command` (run in the scratch folder) with the entries registered.
    process_result run(const std::vector<std::string>& command) {
        std::vector<std::string> argv = {"/usr/bin/unshare", "-U", "-r", "-m", "/bin/sh", "-c", private_binfmt, "sh",
                                         table, T01RUN, emulator().empty() ? "" : emulator_entry()};
        argv.insert(argv.end(), command.begin(), command.end());
        return run_process(argv, {.input = "", .cwd = dir.path});
    }
    // The same with t01run in front, as the user would type it.
    process_result typed(const std::vector<std::string>& command) {
        std::vector<std::string> argv = {t01run_path};
        argv.insert(argv.end(), command.begin(), command.end());
        return run_process(argv, {.input = "", .cwd = dir.path});
    }
    // `image` in the folder as `name`, executable.
    void place(const std::string& image, const std::string& name) {
        fs::copy_file(image, dir.file(name));
        chmod(dir.file(name).c_str(), 0755);
    }
};

// A fault report with its registers' absolute values masked, which differ
// from run to run where addresses are randomised; the places they name
// (code+0x0, stack+0xfff8c) stay.
std::string without_addresses(const std::string& report) {
    static const std::regex absolute("0x[0-9a-f]{8}");
    return std::regex_replace(report, absolute, "0x????????");
}

#define SKIP_WITHOUT_PRIVATE_BINFMT(r)                                                             \
    if ((r).exit_code == 125 && (r).err.find("no private binfmt_misc") != std::string::npos)       \
        GTEST_SKIP() << "binfmt_misc cannot be mounted in a user namespace here (Linux before 6.7), " \
                        "and the test never registers in the machine's own table";                  \
    if ((r).exit_code == 1 && (r).err.find("unshare") != std::string::npos) GTEST_SKIP() << (r).err

TEST(Binfmt, TheEntriesNameTheImageMagicTheContainerSignatureAndThisRuntime) {
    const std::string self = fs::canonical(T01RUN);
    const std::string entries =
        ":t01:M:0:\\x54\\x01::" + self + ":\n" +
        ":t01-container:M:1:\\xff\\xff\\xff\\x01\\x00\\x00\\x00\\x56\\x45\\x4c\\x54\\x41\\x43\\x4d\\x50::" + self +
        ":\n";
    process_result r = run_process({T01RUN, "--binfmt"});
    EXPECT_EQ(r.out, entries);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    // Started by a relative name, from another folder: still the absolute path.
    process_result relative = run_process({"./" + fs::path(T01RUN).filename().string(), "--binfmt"},
                                          {.input = "", .cwd = fs::path(T01RUN).parent_path()});
    EXPECT_EQ(relative.out, entries);

    // As the kernel took them: enabled, no flags, the offset and the magic.
    Registered k;
    process_result shown = k.run({"/bin/sh", "-c", "cat \"$0/t01\" \"$0/t01-container\"", k.table});
    SKIP_WITHOUT_PRIVATE_BINFMT(shown);
    EXPECT_EQ(shown.out, "enabled\ninterpreter " + self + "\nflags: \noffset 0\nmagic 5401\n" +
                             "enabled\ninterpreter " + self +
                             "\nflags: \noffset 1\nmagic ffffff0100000056454c5441434d50\n");
    // Removed as the docs say, each by its name.
    process_result removed =
        k.run({"/bin/sh", "-c", "echo -1 > \"$0/t01\" && echo -1 > \"$0/t01-container\" && ls \"$0\"", k.table});
    EXPECT_EQ(removed.out, "register\nstatus\n" + std::string(emulator().empty() ? "" : "t01test-i386\n"));
}

// By its name, an image runs as under t01run: the output, the status, the
// command line and the usage text's name as the application sees them, and
// a fault's report and signal. Every image form, and a container whatever
// it holds.
TEST(Binfmt, AnImageByItsNameRunsAsUnderT01run) {
    Registered k;
    k.place(guest_image("cmdline_default"), "app.t01");
    k.place(guest_image("cmdline_example"), "example.t01");
    k.place(guest_image("fault_ud2"), "fault.t01");
    k.place(guest_image("files"), "ends");  // no extension: the name alone counts
    process_result packed = run_process({T01PACK, "--data", "--pack", "89", guest_image("cmdline_default"), "-o",
                                         k.dir.file("packed.t01")});
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    process_result compact = run_process({T01PACK, "--compact", std::string(GUESTS) + "/cmdline_default.o", "-o",
                                          k.dir.file("compact.t01")});
    ASSERT_EQ(compact.exit_code, 0) << compact.err;
    write_file(k.dir.file("text.txt"), "a container that holds text, not an image\n");
    process_result text =
        run_process({T01PACK, "--data", "--pack", "85", k.dir.file("text.txt"), "-o", k.dir.file("text.cmp")});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    for (const char* name : {"packed.t01", "compact.t01", "text.cmp"}) chmod(k.dir.file(name).c_str(), 0755);

    const std::vector<std::vector<std::string>> commands = {
        {"./app.t01", "one", "two words", "-t01run-lc"},
        {"./packed.t01", "one"},
        {"./compact.t01", "one"},
        {"./example.t01"},                 // its usage text, status 1
        {"./example.t01", "-usage"},       // status 0
        {"./example.t01", "in:x", "-lc"},  // the application's -lc
        {"./ends", "out:o.txt", "w:abc", "e:7"},
        {"./fault.t01"},
        {"./text.cmp"},  // "Not TOMBOL01 file."
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0] + (command.size() > 1 ? " " + command[1] : ""));
        process_result by_name = k.run(command);
        SKIP_WITHOUT_PRIVATE_BINFMT(by_name);
        process_result under_t01run = k.typed(command);
        EXPECT_EQ(by_name.out, under_t01run.out);
        EXPECT_EQ(without_addresses(by_name.err), without_addresses(under_t01run.err));
        EXPECT_EQ(by_name.exit_code, under_t01run.exit_code);
        EXPECT_EQ(by_name.signal, under_t01run.signal);
    }
    // What some of them gave: the runs agree on what they should.
    EXPECT_EQ(k.run({"./app.t01", "one"}).out,
              "[app.t01 one]\n0:1:app.t01 one=app.t01 one\n1:2:app.t01=app.t01|one=one\n"
              " 0:1=app.t01 1:1=one 2:0= 3:0= cmdline:11 getcmdlin:11\n");
    EXPECT_EQ(k.run({"./example.t01"}).out.rfind("usage>example.t01 ", 0), 0u);
    EXPECT_EQ(k.run({"./ends", "out:o.txt", "w:abc", "e:7"}).exit_code, 7);
    EXPECT_EQ(k.run({"./fault.t01"}).signal, SIGILL);
    EXPECT_EQ(k.run({"./text.cmp"}).out, "Not TOMBOL01 file.\n");
}

}  // namespace
