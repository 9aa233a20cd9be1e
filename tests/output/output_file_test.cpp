// t01_output between its steps: the old output stays whole until the commit,
// a discard leaves it as it was, and only a regular file is written beside
// and renamed; anything else is written in place.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "output_file.h"
#include "process.h"

namespace {

using t01test::file_exists;
using t01test::read_file;
using t01test::write_file;

TEST(OutputFile, OldOutputStaysWholeUntilTheCommit) {
    t01test::scratch_dir dir;
    const std::string out = dir.file("out");
    for (bool commit : {true, false}) {
        write_file(out, "old");
        output::OutputFile file;
        ASSERT_TRUE(output::output_open(file, out.c_str()));
        ASSERT_FALSE(file.temp_name.empty());
        EXPECT_EQ(file.temp_name.rfind(".out.", 0), 0u) << file.temp_name;  // beside it
        EXPECT_TRUE(file_exists(dir.file(file.temp_name)));
        ASSERT_TRUE(output::output_write(file, "new", 3));
        EXPECT_EQ(read_file(out), "old");
        const std::string temp = dir.file(file.temp_name);
        if (commit) {
            ASSERT_TRUE(output::output_commit(file));
        } else {
            output::output_discard(file);
        }
        EXPECT_EQ(read_file(out), commit ? "new" : "old");
        EXPECT_FALSE(file_exists(temp));
    }
}

TEST(OutputFile, WhatIsNoRegularFileIsWrittenInPlace) {
    output::OutputFile file;
    ASSERT_TRUE(output::output_open(file, "/dev/null"));
    EXPECT_TRUE(file.temp_name.empty());
    EXPECT_TRUE(output::output_write(file, "x", 1));
    EXPECT_TRUE(output::output_commit(file));

    ASSERT_TRUE(output::output_open(file, "/dev/full"));
    EXPECT_FALSE(output::output_write(file, "x", 1));
    EXPECT_EQ(file.failed, output::OutputStep::write);
    EXPECT_EQ(file.error, ENOSPC);
    struct stat st;
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(OutputFile, NamesThatCannotBeCreated) {
    t01test::scratch_dir dir;
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {"", ENOENT},
        {dir.file("missing/out"), ENOENT},
        {dir.file("missing/"), EISDIR},
        {dir.path, EISDIR},
    };
    for (const auto& c : cases) {
        output::OutputFile file;
        EXPECT_FALSE(output::output_open(file, c.path.c_str())) << c.path;
        EXPECT_EQ(file.failed, output::OutputStep::create) << c.path;
        EXPECT_EQ(file.error, c.error) << c.path;
    }
}

TEST(OutputFile, SameFileFollowsLinks) {
    t01test::scratch_dir dir;
    const std::string a = dir.file("a");
    write_file(a, "a");
    write_file(dir.file("b"), "b");
    ASSERT_EQ(symlink("a", dir.file("sym").c_str()), 0);
    ASSERT_EQ(link(a.c_str(), dir.file("hard").c_str()), 0);
    const struct {
        std::string other;
        bool same;
    } cases[] = {
        {a, true},
        {dir.path + "/./a", true},
        {dir.file("sym"), true},
        {dir.file("hard"), true},
        {dir.file("b"), false},
        {dir.file("missing"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(output::same_file(a.c_str(), c.other.c_str()), c.same) << c.other;
        EXPECT_EQ(output::same_file(c.other.c_str(), a.c_str()), c.same) << c.other;
    }
    // Writing to a device loses nothing, whatever reads from it.
    EXPECT_FALSE(output::same_file("/dev/null", "/dev/null"));
}

}  // namespace
