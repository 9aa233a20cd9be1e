// The Debian package as a user gets it: `cpack -G DEB` of this build into a
// scratch folder, its file list and control fields as dpkg-deb shows them,
// lintian's verdict, and `dpkg --root -i` into a scratch root, from which
// the installed programs run: t01run an image, t01cc a program it builds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "cmake/t01_version.h"

namespace {

namespace fs = std::filesystem;
using t01test::process_result;
using t01test::run_process;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The package of this build, made in a scratch folder.
struct Package {
    t01test::scratch_dir dir;
    std::string deb;
    std::string made;  // cpack's output when it failed

    Package() {
        process_result r = run_process({CPACK_COMMAND, "-G", "DEB", "-B", dir.path, "--config",
                                        BUILD_DIR "/CPackConfig.cmake"},
                                       {"", dir.path, 300.0});
        const std::string arch = run_process({"/usr/bin/dpkg", "--print-architecture"}).out;
        deb = dir.file("t01_" + std::string(t01::toolchain_version) + "_" + arch.substr(0, arch.find('\n')) + ".deb");
        if (r.exit_code != 0 || !t01test::file_exists(deb)) made = r.out + r.err + "\n(no " + deb + ")";
    }
};

#define SKIP_WITHOUT_STATIC_PROGRAMS()                                                                  \
    if (!T01_RUNTIME_STATIC)                                                                            \
    GTEST_SKIP() << "a package is made from a build without the sanitizers, whose programs are static " \
                    "(this one's need the sanitizers' libraries)"

TEST(Package, FilesControlFieldsAndLintian) {
    SKIP_WITHOUT_STATIC_PROGRAMS();
    Package p;
    ASSERT_EQ(p.made, "");

    // Every file under /usr, owned by root; the four programs, t01cc, their
    // man pages compressed, the kit in its own layout, what only a package
    // carries. The C library's headers only beneath /usr/include/t01/.
    process_result listed = run_process({"/usr/bin/dpkg-deb", "-c", p.deb});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    std::set<std::string> files;
    for (const std::string& line : lines_of(listed.out)) {
        std::istringstream words(line);
        std::string mode, owner, size, date, time, path;
        words >> mode >> owner >> size >> date >> time >> path;
        EXPECT_EQ(owner, "root/root") << line;
        EXPECT_EQ(path.rfind("./usr/", 0), 0u) << line;
        if (path.rfind("./usr/include/", 0) == 0 && path != "./usr/include/") {
            EXPECT_TRUE(path == "./usr/include/t01.h" || path.rfind("./usr/include/t01/", 0) == 0) << line;
        }
        if (mode[0] == '-') files.insert(path.substr(2) + (mode.substr(1, 9) == "rwxr-xr-x" ? " 755" : ""));
    }
    for (const char* file :
         {"usr/bin/t01run 755", "usr/bin/kur_brix 755", "usr/bin/nestlab 755", "usr/bin/t01pack 755",
          "usr/bin/t01cc 755",
          "usr/share/man/man1/t01run.1.gz", "usr/share/man/man1/kur_brix.1.gz", "usr/share/man/man1/nestlab.1.gz",
          "usr/share/man/man1/t01pack.1.gz", "usr/share/man/man1/t01cc.1.gz", "usr/include/t01.h",
          "usr/include/t01/t01.h", "usr/include/t01/stdio.h", "usr/lib/t01/crt0.o", "usr/lib/t01/libt01.a",
          "usr/lib/t01/libt01sys.a", "usr/lib/t01/libc.a", "usr/lib/t01/libm.a", "usr/share/t01/t01api.inc",
          "usr/share/t01/t01gdb.py", "usr/lib/cmake/t01/t01Config.cmake", "usr/lib/cmake/t01/t01ConfigVersion.cmake",
          "usr/lib/binfmt.d/t01.conf", "usr/share/doc/t01/copyright", "usr/share/doc/t01/changelog.gz",
          "usr/share/lintian/overrides/t01"})
        EXPECT_EQ(files.count(file), 1u) << file;
    for (const std::string& file : files) EXPECT_FALSE(file.ends_with(".1")) << file;  // no page uncompressed

    // The control fields.
    process_result fields = run_process({"/usr/bin/dpkg-deb", "-f", p.deb, "Package", "Version", "Depends"});
    EXPECT_EQ(fields.out, "Package: t01\nVersion: " + std::string(t01::toolchain_version) +
                              "\nDepends: gcc-multilib, binutils\n");
    process_result info = run_process({"/usr/bin/dpkg-deb", "-I", p.deb});
    const std::size_t description = info.out.find(" Description: ");
    ASSERT_NE(description, std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\n  t01run loads TOMBOL01 application images", description), std::string::npos)
        << info.out;

    if (access("/usr/bin/lintian", X_OK) != 0) GTEST_SKIP() << "lintian is missing (scripts/setup installs it)";
    process_result lintian =
        run_process({"/usr/bin/lintian", "--tag-display-limit", "0", p.deb}, {"", p.dir.path, 300.0});
    EXPECT_EQ(lintian.exit_code, 0) << lintian.out << lintian.err;
    for (const std::string& line : lines_of(lintian.out)) EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
}

TEST(Package, InstalledInAScratchRootItsProgramsRun) {
    SKIP_WITHOUT_STATIC_PROGRAMS();
    Package p;
    ASSERT_EQ(p.made, "");
    const std::string root = p.dir.file("root");
    for (const char* folder : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"})
        fs::create_directories(root + "/" + folder);
    t01test::write_file(root + "/var/lib/dpkg/status", "");
    // The scratch root has none of the packages it depends on.
    process_result installed = run_process({"/usr/bin/dpkg", "--root=" + root, "--force-depends", "-i", p.deb},
                                           {"", p.dir.path, 120.0});
    ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;
    const std::string usr = root + "/usr";

    for (const char* program : {"t01run", "kur_brix", "nestlab", "t01pack", "t01cc"}) {
        process_result version = run_process({usr + "/bin/" + program, "--version"});
        EXPECT_EQ(version.out, std::string(program) + " " + t01::toolchain_version + "\n") << program;
    }
    // Stripped.
    process_result symbols = run_process({NM, usr + "/bin/t01run"});
    EXPECT_NE(symbols.err.find("no symbols"), std::string::npos) << symbols.out.substr(0, 200) << symbols.err;
    // Man pages as gzip -9n writes them: no name, no time in the header.
    const std::string page = t01test::read_file(usr + "/share/man/man1/t01run.1.gz");
    ASSERT_GE(page.size(), 10u);
    EXPECT_EQ(page.substr(0, 3), "\x1f\x8b\x08");
    EXPECT_EQ(page[3] & 0x08, 0) << "a file name in the header";
    EXPECT_EQ(page.substr(4, 4), std::string(4, '\0')) << "a time in the header";
    EXPECT_EQ(page[8], '\x02') << "not the best compression";
    process_result changelog = run_process({"/bin/gzip", "-dc", usr + "/share/doc/t01/changelog.gz"});
    EXPECT_EQ(changelog.out.rfind("t01 (" + std::string(t01::toolchain_version) + ") ", 0), 0u) << changelog.out;
    EXPECT_NE(t01test::read_file(usr + "/share/doc/t01/copyright").find("newlib subdirectory is a collection"),
              std::string::npos);

    // The entries for systemd-binfmt are t01run --binfmt's, for /usr/bin/t01run.
    std::string entries = run_process({usr + "/bin/t01run", "--binfmt"}).out;
    const std::string here = fs::canonical(usr + "/bin/t01run");
    for (std::size_t at; (at = entries.find(here)) != std::string::npos;)
        entries.replace(at, here.size(), "/usr/bin/t01run");
    const std::string conf = t01test::read_file(usr + "/lib/binfmt.d/t01.conf");
    EXPECT_EQ(conf.substr(conf.find("\n:") + 1), entries);
    EXPECT_NE(entries.find("::/usr/bin/t01run:\n"), std::string::npos) << entries;

    // The kit as installed: ordinary C built by t01cc, run by t01run.
    const std::string src = p.dir.file("src");
    fs::create_directory(src);
    t01test::write_file(src + "/hello.c",
                        "#include <stdio.h>\n#include <string.h>\n"
                        "int main(int argc, char **argv) {\n"
                        "    printf(\"%s %zu\\n\", argv[1], strlen(argv[1]));\n"
                        "    return 4;\n"
                        "}\n");
    process_result built = run_process({usr + "/bin/t01cc", "-O2", "hello.c", "-o", "hello.t01"}, {"", src, 120.0});
    ASSERT_EQ(built.exit_code, 0) << built.err;
    process_result ran = run_process({usr + "/bin/t01run", src + "/hello.t01", "package"});
    EXPECT_EQ(ran.out, "package 7\n");
    EXPECT_EQ(ran.exit_code, 4);
}

}  // namespace
