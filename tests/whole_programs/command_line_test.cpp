// --help and --version as a user meets them, and the help set against the
// man pages: every option or key a program's --help lists is described in
// its man page (and t01pack's in docs/t01pack.md as well), so that neither
// can leave one out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "cmake/t01_version.h"

namespace {

struct program {
    const char* name;
    const char* path;
    const char* help_start;  // the first line of its --help
};

const program programs[] = {
    {"kur_brix", KUR_BRIX, "usage: kur_brix in:infile [out:outfile] [flags:#] [mul:#]\n"},
    {"nestlab", NESTLAB, "usage: nestlab in:infile [out:outfile] [flags:#] [mul:#] [lst:listfile]\n"},
    {"t01pack", T01PACK, "usage: t01pack [options] INPUT.o [MORE.o LIB.a ...] [-o OUTPUT.t01]\n"},
    {"t01cc", T01CC, "usage: t01cc [options] SOURCE|OBJECT|ARCHIVE ... [-o OUTPUT.t01]\n"},
    {"t01run", T01RUN, "usage: t01run [-lc] [-noadc] app-file [arguments for the application...]\n"},
};

// The options a help text lists: the first word of each line indented by
// two blanks ("  --pack METHOD  ...", "  -h, --help  ..."), and of the
// names a line joins with ", "; a key ("in:FILE") up to its colon, an
// option with its value in one word ("-dir=PATH") up to its '='.
std::vector<std::string> listed_options(const std::string& help) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < help.size()) {
        std::size_t end = help.find('\n', at);
        if (end == std::string::npos) end = help.size();
        const std::string line = help.substr(at, end - at);
        at = end + 1;
        if (line.size() < 3 || line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
        const std::string head = line.substr(2, line.find("  ", 2) - 2);
        for (std::size_t from = 0; from < head.size();) {
            std::size_t comma = head.find(", ", from);
            if (comma == std::string::npos) comma = head.size();
            std::string name = head.substr(from, comma - from);
            name = name.substr(0, name.find(' '));
            if (name[0] != '-') name = name.substr(0, name.find(':') + 1);
            else if (const std::size_t equals = name.find('='); equals != std::string::npos) name.resize(equals + 1);
            names.push_back(name);
            from = comma + 2;
        }
    }
    return names;
}

// How roff writes a name in a man page: every '-' as "\-".
std::string roff(const std::string& name) {
    std::string out;
    for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

// Whether `text` holds `name` as a whole name: "--model" is not found in
// "--model-params", nor "\-\-model" in "\-\-model\-params".
bool mentions(const std::string& text, const std::string& name) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const std::size_t next = at + name.size();
        if (next == text.size()) return true;
        const char c = text[next];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && text.compare(next, 2, "\\-") != 0)
            return true;
    }
    return false;
}

TEST(CommandLine, HelpAndVersionAloneOnStandardOutput) {
    for (const program& p : programs) {
        SCOPED_TRACE(p.name);
        auto help = t01test::run_process({p.path, "--help"});
        EXPECT_EQ(help.exit_code, 0);
        EXPECT_EQ(help.out.substr(0, std::string(p.help_start).size()), p.help_start);
        EXPECT_EQ(help.err, "");
        auto version = t01test::run_process({p.path, "--version"});
        EXPECT_EQ(version.exit_code, 0);
        EXPECT_EQ(version.out, std::string(p.name) + " " + t01::toolchain_version + "\n");
        EXPECT_EQ(version.err, "");
        // Text that goes nowhere is a failed run (a status of 1 and a line
        // on standard error), also for these two.
        for (const char* word : {"--help", "--version"}) {
            auto full = t01test::run_process(
                {"/bin/sh", "-c", "exec \"$0\" \"$1\" >/dev/full", t01test::shell_program(p.path), word});
            EXPECT_EQ(full.exit_code, 1) << word;
            EXPECT_NE(full.err, "") << word;
        }
    }
}

TEST(CommandLine, EveryOptionOfTheHelpIsInTheManPage) {
    for (const program& p : programs) {
        SCOPED_TRACE(p.name);
        const std::string help = t01test::run_process({p.path, "--help"}).out;
        const std::vector<std::string> names = listed_options(help);
        EXPECT_GE(names.size(), 6u) << help;
        const std::string man = t01test::read_file(std::string(SOURCE_DIR "/docs/man/") + p.name + ".1");
        for (const std::string& name : names) EXPECT_TRUE(mentions(man, roff(name))) << name;
        for (const char* word : {"--help", "--version"})
            EXPECT_NE(std::find(names.begin(), names.end(), word), names.end()) << word;
    }
    const std::string help = t01test::run_process({T01PACK, "--help"}).out;
    const std::string doc = t01test::read_file(SOURCE_DIR "/docs/t01pack.md");
    for (const std::string& name : listed_options(help))
        EXPECT_TRUE(mentions(doc, "`" + name)) << "docs/t01pack.md: " << name;
}

}  // namespace
