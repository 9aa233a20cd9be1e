// `cmake --install` into a DESTDIR: the four programs, runnable from there,
// and a man page for each with the sections a reader looks for.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "process.h"

namespace {

// Installs once, then checks each program against a table of what it answers when started with no
// arguments.
TEST(Install, ProgramsAndManPagesIntoDestdir) {
    t01test::scratch_dir dir;
    const std::string destdir = dir.file("stage");
    const std::string prefix = "/opt/t01";
    // DESTDIR is read from the environment, so `cmake -E env` sets it for this one child and the
    // test's own environment stays unchanged.
    auto run = t01test::run_process({CMAKE_COMMAND, "-E", "env", "DESTDIR=" + destdir, CMAKE_COMMAND,
                                     "--install", BUILD_DIR, "--prefix", prefix},
                                    {"", "", 120.0});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    // DESTDIR goes in front of the absolute prefix, giving <scratch>/stage/opt/t01.
    const std::string root = destdir + prefix;

    struct program {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err_start;  // what its refusal begins with
    };
    const program programs[] = {
        {"t01run", {}, 1, "usage: t01run [-lc] [-noadc] app-file"},
        {"kur_brix", {}, 1, "usage>kur_brix in:infile"},
        {"nestlab", {}, 1, "usage>nestlab in:infile"},
        {"t01pack", {}, 2, "usage: t01pack"},
    };
    for (const program& p : programs) {
        SCOPED_TRACE(p.name);
        const std::string bin = root + "/bin/" + p.name;
        struct stat st {};
        // A missing program ends the whole test here, so the table's later programs go unchecked.
        ASSERT_EQ(stat(bin.c_str(), &st), 0);
        EXPECT_TRUE(st.st_mode & S_IXUSR);
        auto res = t01test::run_process({bin});
        EXPECT_EQ(res.exit_code, p.status);
        // substr clamps to the text's length, so a shorter message fails the comparison instead of
        // throwing.
        EXPECT_EQ(res.err.substr(0, p.err_start.size()), p.err_start);
        if (std::string(p.name) == "t01run") {
            EXPECT_EQ(res.out, "Can't open app-file.\n");
        }

        const std::string man = t01test::read_file(root + "/share/man/man1/" + p.name + ".1");
        // With position 0, rfind can match only at the very start, so .TH must open the page.
        EXPECT_EQ(man.rfind(".TH ", 0), 0u);
        // Sections may stand anywhere; their order is not checked.
        for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH OPTIONS", ".SH EXIT STATUS", ".SH EXAMPLES"})
            EXPECT_NE(man.find(section), std::string::npos) << section;
    }
}

}  // namespace
