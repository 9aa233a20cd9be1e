// `cmake --install` into a DESTDIR: the programs, runnable from there, and
// a man page for each with the sections a reader looks for; into a fresh
// prefix: the C kit, with which an application is built from a folder
// outside the checkout, by t01cc and by the CMake package, and run under
// the installed t01run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"

namespace {

// The install is staged: CMake puts DESTDIR in front of the absolute prefix, so the files land
// under destdir + "/opt/t01" and nothing is written to the real /opt/t01. Each program is then
// started from the stage without arguments, which makes it refuse with a known status and text.
// That is enough to show that it starts from there.
TEST(Install, ProgramsAndManPagesIntoDestdir) {
    t01test::scratch_dir dir;
    const std::string destdir = dir.file("stage");
    const std::string prefix = "/opt/t01";
    // The variable is set through "cmake -E env", so it holds for the nested install command alone
    // and the test's own environment stays as it was.
    auto run = t01test::run_process({CMAKE_COMMAND, "-E", "env", "DESTDIR=" + destdir, CMAKE_COMMAND,
                                     "--install", BUILD_DIR, "--prefix", prefix},
                                    {"", "", 120.0});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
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
        {"t01cc", {}, 2, "usage: t01cc"},
    };
    for (const program& p : programs) {
        SCOPED_TRACE(p.name);
        const std::string bin = root + "/bin/" + p.name;
        struct stat st {};
        ASSERT_EQ(stat(bin.c_str(), &st), 0);
        EXPECT_TRUE(st.st_mode & S_IXUSR);
        auto res = t01test::run_process({bin});
        EXPECT_EQ(res.exit_code, p.status);
        // Only the start of standard error is compared, so the usage text may go on after
        // err_start. If the program printed less than that, substr gives the shorter text and the
        // comparison fails without throwing.
        EXPECT_EQ(res.err.substr(0, p.err_start.size()), p.err_start);
        // t01run splits its refusal: this message goes to standard output, while the usage line
        // checked above goes to standard error.
        if (std::string(p.name) == "t01run") {
            EXPECT_EQ(res.out, "Can't open app-file.\n");
        }

        const std::string man = t01test::read_file(root + "/share/man/man1/" + p.name + ".1");
        // rfind with position 0 can match only at the very start, so the page has to open with its
        // title macro, with no comment or blank line before it.
        EXPECT_EQ(man.rfind(".TH ", 0), 0u);
        for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH OPTIONS", ".SH EXIT STATUS", ".SH EXAMPLES"})
            EXPECT_NE(man.find(section), std::string::npos) << section;
    }
}

// A program that calls memset (with a size gcc cannot inline), divides
// 64-bit numbers (libgcc), keeps a zeroed array of 300 KiB (.bss), prints
// its arguments, and calls an assembler function written with t01api.inc.
const char app_c[] = R"(#include "t01.h"
static unsigned char table[300 * 1024];
void say_hello(void);
static void put_u64(unsigned long long v) {
    char d[24];
    int n = 0;
    do d[n++] = (char)('0' + v % 10); while (v /= 10);
    while (n) t01_putc(d[--n]);
}
int main(int argc, char **argv) {
    memset(table, 1, (t01_size_t)argc * 100000);
    unsigned long long total = 0;
    for (unsigned i = 0; i < sizeof table; ++i) total += table[i];
    unsigned long long big = total * 1000000007ULL;
    put_u64(big / 1000003ULL);
    t01_putc(' ');
    put_u64(big % 1000003ULL);
    t01_puts("");
    say_hello();
    for (int i = 1; i < argc; ++i) t01_puts(argv[i]);
    return argc;
}
)";

// The i386 C convention lets a caller expect %esi and %edi unchanged, so say_hello saves both
// before using them and pops them in reverse order. Without that, main could lose values it keeps
// in registers across the call.
const char util_s[] = R"(        .include "t01api.inc"
        .text
        .globl say_hello
say_hello:
        pushl %esi
        pushl %edi
        movl t01_launch, %esi
        xorl %edi, %edi
        t01_print "hello from assembler\n"
        popl %edi
        popl %esi
        ret
)";

// NONE enables no language, so CMake looks for no compiler of its own and the sources are built by
// what the package brings. Both targets use the same sources and differ only in their options. The
// target names matter, since the test opens hello.t01 and hello_compact.t01 in the build folder.
const char project_cmake[] = R"(cmake_minimum_required(VERSION 3.20)
project(hello NONE)
find_package(t01 REQUIRED)
t01_add_application(hello app.c util.s)
t01_add_application(hello_compact app.c util.s OPTIONS -O2 --compact)
)";

// One pair of sources is built three ways, by calling t01cc directly and as the package's two
// targets, and all three images must give the same output and status. Everything is used from the
// installed prefix, so a file the install leaves out shows up here as a failed build or run.
TEST(Install, TheCKitBuildsAnApplicationOutsideTheCheckout) {
    t01test::scratch_dir dir;
    const std::string prefix = dir.file("prefix");
    auto install = t01test::run_process({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix}, {"", "", 120.0});
    ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
    for (const char* file : {"bin/t01cc", "bin/t01pack", "bin/t01run", "include/t01.h", "lib/t01/crt0.o",
                             "lib/t01/libt01.a", "share/t01/t01api.inc", "share/t01/t01gdb.py", "lib/cmake/t01/t01Config.cmake",
                             "lib/cmake/t01/t01ConfigVersion.cmake", "share/man/man1/t01cc.1"})
        EXPECT_TRUE(t01test::file_exists(prefix + "/" + file)) << file;

    const std::string src = dir.file("src");
    t01test::run_process({"/bin/mkdir", src});
    t01test::write_file(src + "/app.c", app_c);
    t01test::write_file(src + "/util.s", util_s);
    t01test::write_file(src + "/CMakeLists.txt", project_cmake);
    // Worked out for argc = 3, the image's name and two arguments: memset fills 3 * 100000 of the
    // table's 307200 bytes with ones, so total is 300000 and big is 300000 * 1000000007 =
    // 300000002100000. Divided by 1000003 that gives 299999102, remainder 102694. A change in the
    // number of arguments changes this line, and with a third argument the memset would ask for
    // 400000 bytes, more than the table has.
    const std::string expected = "299999102 102694\nhello from assembler\none\ntwo words\n";

    auto cc = t01test::run_process({prefix + "/bin/t01cc", "-O2", "app.c", "util.s", "-o", "app.t01"},
                                   {"", src, 120.0});
    ASSERT_EQ(cc.exit_code, 0) << cc.err;
    // The build succeeds and still has to name --compact on standard error, so the message is
    // advice and not a refusal.
    EXPECT_NE(cc.err.find("--compact"), std::string::npos) << cc.err;  // 300 KiB of stored zeros

    const std::string build = dir.file("build");
    // CMAKE_PREFIX_PATH is how find_package(t01) in the project finds
    // lib/cmake/t01/t01Config.cmake under the scratch prefix.
    auto configure = t01test::run_process({CMAKE_COMMAND, "-S", src, "-B", build, "-DCMAKE_PREFIX_PATH=" + prefix},
                                          {"", "", 120.0});
    ASSERT_EQ(configure.exit_code, 0) << configure.out << configure.err;
    auto made = t01test::run_process({CMAKE_COMMAND, "--build", build}, {"", "", 120.0});
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;

    // "two words" must arrive as a single argument, which shows as one line of output. The status
    // 3 is main's return value, argc.
    for (const std::string& image : {src + "/app.t01", build + "/hello.t01", build + "/hello_compact.t01"}) {
        auto run = t01test::run_process({prefix + "/bin/t01run", image, "one", "two words"});
        EXPECT_EQ(run.out, expected) << image;
        EXPECT_EQ(run.exit_code, 3) << image;
    }
    // The zeroed table alone is 307200 bytes, so an image below 8 KiB cannot be storing it byte
    // for byte.
    EXPECT_LT(t01test::read_file(build + "/hello_compact.t01").size(), 8192u);
}

// The CMake package: an image is built again when a header it includes
// changes, and the build type chooses gcc's options.
TEST(Install, ThePackageFollowsHeadersAndTheBuildType) {
    // Debug and Release are configured from one source folder into separate build folders, and
    // t01cc's command line is read from the build's output. Afterwards the header is changed and
    // the Release folder is built again without a new configure step.
    t01test::scratch_dir dir;
    const std::string prefix = dir.file("prefix");
    auto install = t01test::run_process({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix}, {"", "", 120.0});
    ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
    const std::string src = dir.file("src");
    t01test::run_process({"/bin/mkdir", src});
    t01test::write_file(src + "/CMakeLists.txt",
                        "cmake_minimum_required(VERSION 3.20)\nproject(deps NONE)\nfind_package(t01 REQUIRED)\n"
                        "t01_add_application(deps main.c)\n");
    t01test::write_file(src + "/main.c", "#include <stdio.h>\n#include \"value.h\"\nint main(void) { printf(\"%d\\n\", VALUE); return 0; }\n");
    t01test::write_file(src + "/value.h", "#define VALUE 1\n");
    // The blanks around the shown options make them match as whole words, so " -g " is not found
    // inside a longer option or a path.
    const struct {
        const char* type;
        const char* shown;  // in the build's command line
        const char* absent;
    } types[] = {{"Debug", " -g ", "-O2"}, {"Release", " -O2 ", " -g "}};
    for (const auto& t : types) {
        SCOPED_TRACE(t.type);
        const std::string build = dir.file(std::string("build-") + t.type);
        auto configure = t01test::run_process({CMAKE_COMMAND, "-S", src, "-B", build, "-DCMAKE_PREFIX_PATH=" + prefix,
                                               std::string("-DCMAKE_BUILD_TYPE=") + t.type},
                                              {"", "", 120.0});
        ASSERT_EQ(configure.exit_code, 0) << configure.out << configure.err;
        // The --verbose flag makes the build tool print its commands, and the search below depends
        // on that.
        auto made = t01test::run_process({CMAKE_COMMAND, "--build", build, "--verbose"}, {"", "", 120.0});
        ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
        // The trailing blank picks the place where t01cc is called with arguments. The text from
        // there to the end of the line is checked, so options printed elsewhere in the output do
        // not count.
        const std::size_t command = made.out.find("/bin/t01cc ");
        ASSERT_NE(command, std::string::npos) << made.out;
        const std::string line = made.out.substr(command, made.out.find('\n', command) - command);
        EXPECT_NE(line.find(t.shown), std::string::npos) << line;
        EXPECT_EQ(line.find(t.absent), std::string::npos) << line;
        EXPECT_EQ(t01test::run_process({prefix + "/bin/t01run", build + "/deps.t01"}).out, "1\n");
    }
    // The project names only main.c, so the new value can reach the image only if the package has
    // recorded value.h as a dependency. Otherwise the build would still succeed, and the old image
    // would print 1.
    t01test::write_file(src + "/value.h", "#define VALUE 2\n");
    // This has to match the folder name the loop above made from "build-" and the type.
    const std::string build = dir.file("build-Release");
    auto again = t01test::run_process({CMAKE_COMMAND, "--build", build}, {"", "", 120.0});
    ASSERT_EQ(again.exit_code, 0) << again.out << again.err;
    EXPECT_EQ(t01test::run_process({prefix + "/bin/t01run", build + "/deps.t01"}).out, "2\n");
}

const char libc_project_cmake[] = R"(cmake_minimum_required(VERSION 3.20)
project(ordinary NONE)
find_package(t01 REQUIRED)
t01_add_application(features features.c)
t01_add_application(numbered numbered.c)
)";

// Ordinary C of the standard headers, from a folder outside the checkout,
// built with t01cc -O2, with t01cc -O0 -g and with the CMake package, run
// under the installed t01run: the output is that of the native build
// (gcc -m32 and glibc), byte for byte.
TEST(Install, OrdinaryCBuildsAndRunsAsItsNativeBuildDoes) {
    // The native programs supply the expected output, status and written file, so the two sources
    // can change without expected text being edited here, except for the status 7 and the error
    // line checked below.
    t01test::scratch_dir dir;
    const std::string prefix = dir.file("prefix");
    auto install = t01test::run_process({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix}, {"", "", 120.0});
    ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
    for (const char* file : {"include/t01/stdio.h", "include/t01/t01.h", "lib/t01/libc.a", "lib/t01/libm.a",
                             "lib/t01/libt01sys.a"})
        EXPECT_TRUE(t01test::file_exists(prefix + "/" + file)) << file;

    const std::string src = dir.file("src");
    t01test::run_process({"/bin/mkdir", src});
    t01test::write_file(src + "/features.c", t01test::read_file(LIBC_PROGRAM));
    t01test::write_file(src + "/numbered.c", t01test::read_file(NUMBERED_PROGRAM));
    t01test::write_file(src + "/CMakeLists.txt", libc_project_cmake);
    t01test::write_file(src + "/lines.txt", "one\ntwo\n");

    struct built {
        std::string features, numbered;
    };
    std::vector<built> images;
    // The first list spells out its type so that the type of the whole braced list can be deduced;
    // the second is converted to it.
    for (const std::vector<std::string>& options : {std::vector<std::string>{"-O2"}, {"-O0", "-g"}}) {
        // The first option becomes part of the file name, as in features-O2.t01 and
        // features-O0.t01, which keeps the builds apart. A further set of options needs a
        // different first one.
        built b{src + "/features" + options[0] + ".t01", src + "/numbered" + options[0] + ".t01"};
        for (const auto& [source, image] : {std::pair{"features.c", b.features}, std::pair{"numbered.c", b.numbered}}) {
            std::vector<std::string> cc = {prefix + "/bin/t01cc"};
            cc.insert(cc.end(), options.begin(), options.end());
            cc.insert(cc.end(), {source, "-o", image});
            auto made = t01test::run_process(cc, {"", src, 120.0});
            ASSERT_EQ(made.exit_code, 0) << made.err;
        }
        images.push_back(b);
    }
    const std::string build = dir.file("build");
    auto configure = t01test::run_process({CMAKE_COMMAND, "-S", src, "-B", build, "-DCMAKE_PREFIX_PATH=" + prefix},
                                          {"", "", 120.0});
    ASSERT_EQ(configure.exit_code, 0) << configure.out << configure.err;
    auto made = t01test::run_process({CMAKE_COMMAND, "--build", build}, {"", "", 120.0});
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
    images.push_back({build + "/features.t01", build + "/numbered.t01"});

    for (const char* source : {"features.c", "numbered.c"}) {
        // With -m32 the native build has the 32-bit sizes of int, long and pointers, so output
        // that depends on them can agree. The library -lm comes after the source because the
        // linker resolves names from left to right.
        auto cc = t01test::run_process({NATIVE_CC, "-m32", "-O2", source, "-o", std::string(source) + ".native", "-lm"},
                                       {"", src, 120.0});
        ASSERT_EQ(cc.exit_code, 0) << cc.err;
    }
    auto features = t01test::run_process({src + "/features.c.native", "native.txt"}, {"", src, 30.0});
    auto numbered = t01test::run_process({src + "/numbered.c.native", "lines.txt", "missing", "lines.txt"},
                                         {"", src, 30.0});
    // The reference run is checked against a fixed status first, since a native run that broke off
    // early would make the comparisons below meaningless.
    ASSERT_EQ(features.exit_code, 7);
    for (const built& b : images) {
        SCOPED_TRACE(b.features);
        // Each image writes to the same kit.txt, so the file is compared with native.txt before
        // the next image runs.
        auto run = t01test::run_process({prefix + "/bin/t01run", b.features, "kit.txt"}, {"", src, 30.0});
        EXPECT_EQ(run.out, features.out);
        EXPECT_EQ(run.exit_code, features.exit_code);
        EXPECT_EQ(t01test::read_file(src + "/kit.txt"), t01test::read_file(src + "/native.txt"));
        // The absent file stands between two readable ones, so the comparison also covers what the
        // program does after a failed open.
        auto lines = t01test::run_process({prefix + "/bin/t01run", b.numbered, "lines.txt", "missing", "lines.txt"},
                                          {"", src, 30.0});
        EXPECT_EQ(lines.out, numbered.out);
        EXPECT_EQ(lines.exit_code, numbered.exit_code);
        EXPECT_EQ(lines.err, "numbered: missing: No such file or directory\n");
    }
}

}  // namespace
