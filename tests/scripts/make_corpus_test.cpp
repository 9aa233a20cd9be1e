// bench/make_corpus on small trees in the places of the Debian machine's
// documentation, headers and libraries: what each part takes, in which
// order, how much of each file, and the checksums it writes last.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using t01test::process_result;
using t01test::read_file;
using t01test::run_process;
using t01test::scratch_dir;

constexpr std::size_t mib = 1 << 20;

void put(const scratch_dir& dir, const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(dir.file(path)).parent_path());
    t01test::write_file(dir.file(path), bytes);
}

// A file of `size` bytes that begins with `head` and holds zeros behind it.
void put_sparse(const scratch_dir& dir, const std::string& path, const std::string& head, std::size_t size) {
    put(dir, path, head);
    fs::resize_file(dir.file(path), size);
}

process_result make_corpus(const scratch_dir& dir, const std::vector<std::string>& trees) {
    std::vector<std::string> argv{MAKE_CORPUS, dir.file("corpus")};
    for (const std::string& t : trees) argv.push_back(dir.file(t));
    return run_process(argv);
}

struct trees : testing::Test {
    scratch_dir dir;
    std::string big_doc = std::string(100 * 1024, 'x') + std::string(100 * 1024, 'y');
    std::string lib[16];

    void SetUp() override {
        // Prose: text whole, a compressed changelog expanded, a binary
        // file left out, a long file cut at 128 KiB.
        put(dir, "doc/a/README", "read me\n");
        put(dir, "doc/a/changelog", "changes\n");
        ASSERT_EQ(run_process({"/bin/gzip", dir.file("doc/a/changelog")}).exit_code, 0);
        put(dir, "doc/b/data.bin", std::string("\0\1\2binary\n", 10));
        put(dir, "doc/b/empty", "");
        put(dir, "doc/c/long.txt", big_doc);
        // Headers: .h, .hpp and what lies under c++/, every fourth in the
        // order of their paths ('+' before '.').
        for (const char* h : {"a.h", "b.h", "c++/12/vector", "c.hpp", "d.h", "e.h", "f.txt", "g.h", "h.h", "sub/i.h"})
            put(dir, std::string("include/") + h, std::string("/* ") + h + " */\n");
        // i386 objects whole; x86-64 ones every eighth, their first MiB.
        put(dir, "lib32/libb.so.1", "second\n");
        put(dir, "lib32/liba.so", "first\n");
        put(dir, "lib32/libc.a", "an archive\n");
        for (int i = 0; i < 16; ++i) {
            lib[i] = "lib" + std::string(1, static_cast<char>('a' + i)) + ".so";
            put_sparse(dir, "lib64/" + lib[i], "object " + std::to_string(i) + "\n", mib + 5);
        }
    }
};

TEST_F(trees, EachPartTakesItsFilesInTheOrderOfTheirPaths) {
    const process_result r = make_corpus(dir, {"doc", "include", "lib32", "lib64"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const std::string corpus = dir.file("corpus/");
    const std::string doc = "read me\nchanges\n" + big_doc.substr(0, 128 * 1024);
    EXPECT_EQ(read_file(corpus + "part-doc.txt"), doc);
    const std::string include = "/* c.hpp */\n/* h.h */\n";
    EXPECT_EQ(read_file(corpus + "part-include.txt"), include);
    EXPECT_EQ(read_file(corpus + "part-i386.bin"), "first\nsecond\n");
    const std::string lib64 = read_file(dir.file("lib64/" + lib[7])).substr(0, mib) +
                              read_file(dir.file("lib64/" + lib[15])).substr(0, mib);
    EXPECT_TRUE(read_file(corpus + "part-x86_64.bin") == lib64);
    EXPECT_TRUE(read_file(corpus + "corpus.bin") == doc + include + "first\nsecond\n" + lib64);
    EXPECT_EQ(read_file(corpus + "text-1MiB.txt"), include);
    // The sums of all six, checked by sha256sum itself.
    const process_result sums = run_process({"/bin/sh", "-c", "cd \"$0\" && sha256sum -c --quiet SHA256SUMS && "
                                                              "wc -l <SHA256SUMS", corpus});
    EXPECT_EQ(sums.exit_code, 0) << sums.out << sums.err;
    EXPECT_EQ(sums.out, "6\n");
}

TEST_F(trees, RefusesWhatGivesNoCorpus) {
    fs::remove_all(dir.file("lib32"));
    fs::create_directories(dir.file("lib32"));
    const struct {
        std::vector<std::string> trees;
        int status;
        std::string err;
    } cases[] = {
        {{"doc", "include"}, 2, "usage: bench/make_corpus FOLDER [DOC INCLUDE LIB32 LIB64]\n"},
        {{"doc", "include", "missing", "lib64"}, 2, "bench/make_corpus: no folder " + dir.file("missing") + "\n"},
        {{"doc", "include", "lib32", "lib64"}, 1, "bench/make_corpus: part-i386.bin is empty\n"},
    };
    for (const auto& c : cases) {
        const process_result r = make_corpus(dir, c.trees);
        EXPECT_EQ(r.exit_code, c.status) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(t01test::file_exists(dir.file("corpus/SHA256SUMS"))) << c.err;
    }
}

}  // namespace
