// Files of 2 GiB and more, as every program meets them: sparse files made
// in a scratch folder (a hole costs no disk), one of 2.2 GB and one of 4 GiB
// and 7 bytes, whose length cut to 32 bits would be 7. Each program answers
// such a file as it answers any file over its limit, and the runtime's file
// slots read it.
//
// Behind those answers: the programs' own code calls only the 64-bit forms
// of the C library's file calls (open64, fopen64, stat64, lseek64, ...),
// never the ones with 32-bit offsets, which fail on such a file with
// EOVERFLOW or give a wrong size. The disassembly of each program shows
// whom its calls reach.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"

namespace {

static_assert(sizeof(off_t) == 8, "every target is built with 64-bit file offsets");
constexpr off_t size_2_2gb = 2200000000;
constexpr off_t size_4gib_7 = (off_t{1} << 32) + 7;

// A file of `size` bytes: `head`, then a hole. Empty when it is made, else
// why the file system would not take it.
std::string make_sparse(const std::string& path, const std::string& head, off_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return std::strerror(errno);
    const bool made = write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
                      ftruncate(fd, size) == 0;
    const int error = errno;
    close(fd);
    return made ? "" : std::strerror(error);
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

struct LargeCase {
    std::vector<std::string> args;  // BIG: each of the large files of zeros in turn
    int status;
    std::string out;
    std::string err;
};

TEST(LargeFiles, EveryProgramAnswersAFileOf2GiBAndMore) {
    t01test::scratch_dir dir;
    const std::string image = t01test::read_file(FILES_GUEST);
    const struct {
        const char* name;
        std::string head;
        off_t size;
    } files[] = {
        {"zeros22", "", size_2_2gb},         {"zeros4g", "", size_4gib_7},
        {"image22.t01", image, size_2_2gb},  {"image4g.t01", image, size_4gib_7},
        {"text22", "hello", size_2_2gb},     {"text4g", "hello", size_4gib_7},
    };
    for (const auto& f : files) {
        const std::string why = make_sparse(dir.file(f.name), f.head, f.size);
        if (!why.empty()) GTEST_SKIP() << "the scratch folder takes no sparse file of " << f.size << " bytes: " << why;
    }
    const std::string inputs = t01test::file_names(dir.path);

    const std::string read_hello = "open read:[hello][] closed-1\n";
    const std::string too_large = "t01pack: BIG: larger than 67108864 bytes\n";
    const std::vector<LargeCase> per_file = {
        // read up to its limit like any long file: zeros are no image
        {{T01RUN, "BIG"}, 1, "Not TOMBOL01 file.\n", ""},
        {{KUR_BRIX, "in:BIG", "out:out.kv"}, 1, "", "too large infile: 'BIG'\n"},
        {{NESTLAB, "in:BIG", "out:out.txt"}, 1, "", "too large infile: 'BIG'\n"},
        {{T01PACK, "BIG", "-o", "out.t01"}, 1, "", too_large},
        {{T01PACK, "--dump", "BIG"}, 1, "", too_large},
        {{T01PACK, "--data", "--pack", "83", "BIG", "-o", "out.t01"}, 1, "", too_large},
        {{T01PACK, "--unpack", "BIG", "-o", "out.t01"}, 1, "", too_large},
        // the slots: the first 32 bytes are no container, so the file is read as it is
        {{T01RUN, FILES_GUEST, "in:BIG", "k:3"}, 0, "open read:[] closed-1\n", ""},
    };
    std::vector<LargeCase> cases;
    for (const char* big : {"zeros22", "zeros4g"})
        for (LargeCase c : per_file) {
            for (std::string& a : c.args) a = replace_all(a, "BIG", big);
            c.err = replace_all(c.err, "BIG", big);
            cases.push_back(c);
        }
    // An image in the first bytes runs, reading a large file of its own.
    cases.push_back({{T01RUN, "image22.t01", "in:text4g", "k:3"}, 0, read_hello, ""});
    cases.push_back({{T01RUN, "image4g.t01", "in:text22", "k:3"}, 0, read_hello, ""});

    for (const LargeCase& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const t01test::process_result r = t01test::run_process(c.args, {"", dir.path, 60.0});
        EXPECT_EQ(r.exit_code, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(t01test::file_names(dir.path), inputs);  // no output, and no temporary file
    }
}

// The C library's calls with 32-bit file offsets, each beside its 64-bit
// form (where both are one function, as on a 64-bit system, the name is
// no fault), and fseek and ftell, whose offsets are a long whatever the
// build.
const char* const with_64_bit_form[] = {
    "open",     "openat",    "creat",   "fopen",   "freopen",  "tmpfile",         "stat",
    "fstat",    "lstat",     "fstatat", "__xstat", "__fxstat", "__lxstat",        "__fxstatat",
    "lseek",    "fseeko",    "ftello",  "fgetpos", "fsetpos",  "ftruncate",       "truncate",
    "mmap",     "pread",     "pwrite",  "readdir", "scandir",  "statfs",          "fstatfs",
    "statvfs",  "fstatvfs",  "glob",    "mkstemp", "mkostemp", "posix_fallocate", "posix_fadvise",
    "lockf",    "sendfile",  "fcntl",   "getrlimit", "setrlimit",
};
const char* const long_offsets[] = {"fseek", "ftell"};

struct FileCalls {
    std::set<std::string> narrow;  // "FUNCTION calls ENTRY", FUNCTION of the program's own code
    int wide = 0;                  // its calls of the 64-bit forms
};

bool own_code(const std::string& function) {
    for (const char* space : {"t01::", "tools::", "pack::", "output::", "(anonymous namespace)::"})
        if (function.rfind(space, 0) == 0) return true;
    return function == "main";
}

FileCalls file_calls(const std::string& program) {
    // Addresses, for a program linked statically: a call shows the name its
    // target has first (fopen is _IO_new_fopen); in a program linked
    // dynamically it shows NAME@plt.
    const t01test::process_result nm = t01test::run_process({NM, program});
    EXPECT_EQ(nm.exit_code, 0) << nm.err;
    std::map<std::string, std::string> address_of;
    std::istringstream symbols(nm.out);
    for (std::string line; std::getline(symbols, line);) {
        std::istringstream words(line);
        std::string address, type, name;
        if (words >> address >> type >> name && type != "U" && type != "w") address_of[name] = address;
    }
    std::map<std::string, std::pair<std::string, bool>> entries;  // address or name -> entry point, narrow
    auto add = [&](const std::string& name, bool narrow) {
        entries[name + "@plt"] = {name, narrow};
        auto a = address_of.find(name);
        if (a != address_of.end()) entries[a->second] = {name, narrow};
    };
    for (const char* name : with_64_bit_form) {
        add(std::string(name) + "64", false);
        auto a = address_of.find(name);
        auto wide = address_of.find(std::string(name) + "64");
        if (a == address_of.end() || wide == address_of.end() || wide->second != a->second) add(name, true);
    }
    for (const char* name : long_offsets) add(name, true);

    const t01test::process_result dump = t01test::run_process({OBJDUMP, "-d", "-C", "--no-show-raw-insn", program});
    EXPECT_EQ(dump.exit_code, 0) << dump.err;
    FileCalls calls;
    std::istringstream code(dump.out);
    std::string function;
    for (std::string line; std::getline(code, line);) {
        // "08049f10 <tools::read_input(char const*, std::span<char, 4294967295u>)>:"
        if (!line.empty() && line[0] != ' ' && line.size() > 2 && line.compare(line.size() - 2, 2, ">:") == 0) {
            const std::size_t open = line.find(" <");
            function = open == std::string::npos ? "" : line.substr(open + 2, line.size() - open - 4);
            continue;
        }
        // " 8049f3c:\tcall   8080100 <_IO_new_fopen>", also a tail call (jmp)
        std::size_t op = line.find("\tcall ");
        if (op == std::string::npos) op = line.find("\tjmp ");
        if (op == std::string::npos || !own_code(function)) continue;
        std::istringstream words(line.substr(op + 1));
        std::string mnemonic, target, name;
        if (!(words >> mnemonic >> target >> name) || name.size() < 2 || name.front() != '<') continue;
        name = name.substr(1, name.find_first_of("+>") - 1);
        auto hit = entries.find(name);
        if (hit == entries.end() && target.size() <= 8) hit = entries.find(std::string(8 - target.size(), '0') + target);
        if (hit == entries.end()) continue;
        if (hit->second.second) calls.narrow.insert(function + " calls " + hit->second.first);
        else ++calls.wide;
    }
    return calls;
}

TEST(LargeFiles, TheProgramsCallOnlyThe64BitFileCalls) {
    for (const char* program : {T01RUN, KUR_BRIX, NESTLAB, T01PACK}) {
        SCOPED_TRACE(program);
        const FileCalls calls = file_calls(program);
        std::string narrow;
        for (const std::string& call : calls.narrow) narrow += call + "\n";
        EXPECT_EQ(narrow, "");
        EXPECT_GT(calls.wide, 0);  // the disassembly was read: every program opens its input
    }
}

}  // namespace
