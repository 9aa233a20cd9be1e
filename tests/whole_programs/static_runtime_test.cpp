// t01run is linked statically, so that it runs where no 32-bit C library
// is installed: its program headers name no interpreter and no dynamic
// section, and it runs an application in a root folder that holds nothing
// but itself and the image. The sanitizer build links it dynamically (the
// sanitizers' runtimes cannot be linked statically) and skips these.
#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/support/process.h"

namespace {

const std::string t01run = T01RUN;

#if T01_RUNTIME_STATIC

TEST(StaticRuntime, NoInterpreterAndNoDynamicSection) {
    const std::string elf = t01test::read_file(t01run);
    Elf32_Ehdr header;
    ASSERT_GE(elf.size(), sizeof header);
    std::memcpy(&header, elf.data(), sizeof header);
    ASSERT_EQ(std::memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
    ASSERT_EQ(header.e_ident[EI_CLASS], ELFCLASS32);
    ASSERT_EQ(header.e_phentsize, sizeof(Elf32_Phdr));
    ASSERT_GT(header.e_phnum, 0);
    ASSERT_LE(header.e_phoff + header.e_phnum * sizeof(Elf32_Phdr), elf.size());
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf32_Phdr ph;
        std::memcpy(&ph, elf.data() + header.e_phoff + i * sizeof ph, sizeof ph);
        EXPECT_NE(ph.p_type, static_cast<Elf32_Word>(PT_INTERP)) << "program header " << i;
        EXPECT_NE(ph.p_type, static_cast<Elf32_Word>(PT_DYNAMIC)) << "program header " << i;
    }
}

// A user namespace makes chroot possible without privileges; where the
// machine allows none, there is nothing to run it in.
TEST(StaticRuntime, RunsInARootHoldingOnlyItselfAndTheImage) {
    const char* unshare = "/usr/bin/unshare";
    const char* chroot = "/usr/sbin/chroot";
    if (access(unshare, X_OK) != 0 || access(chroot, X_OK) != 0) GTEST_SKIP() << "no unshare or chroot";
    if (t01test::run_process({unshare, "-r", "/bin/true"}).exit_code != 0)
        GTEST_SKIP() << "no user namespaces here";
    t01test::scratch_dir root;
    t01test::write_file(root.file("t01run"), t01test::read_file(t01run));
    ASSERT_EQ(chmod(root.file("t01run").c_str(), 0755), 0);
    t01test::write_file(root.file("banner.t01"), t01test::read_file(EXAMPLE_IMAGE));

    auto outside = t01test::run_process({t01run, EXAMPLE_IMAGE});
    ASSERT_EQ(outside.exit_code, 0);
    auto inside = t01test::run_process({unshare, "-r", chroot, root.path, "/t01run", "/banner.t01"});
    EXPECT_EQ(inside.exit_code, 0) << inside.err;
    EXPECT_EQ(inside.out, outside.out);
    EXPECT_EQ(inside.err, "");
}

#else

TEST(StaticRuntime, NoInterpreterAndNoDynamicSection) {
    GTEST_SKIP() << "this build links t01run dynamically (sanitizers)";
}

#endif

}  // namespace
