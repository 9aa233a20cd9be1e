// The packer's parts in-process: the object reader and linker on damaged
// objects, the archive reader on the test archive and damaged copies of it
// (they must refuse, never crash).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "packer/archive_reader.h"
#include "tests/support/capture.h"
#include "packer/elf_reader.h"
#include "tests/support/exit_trap.h"
#include "tests/packer/image_reader.h"
#include "packer/link.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// Runs the object reader and the linker on `b`: a normal return or a
// refusal with status 1, nothing else.
int read_and_link(const bytes& b) {
    return t01test::exit_status_of([&] {
        pack::ObjectFile o = pack::read_object("damaged.o", b);
        pack::link_object(o, {});
    });
}

// Objects cut short and with bits flipped: layout.o with each kind of
// section and reference, comdat_second.o with a section group, got.o with
// GOT-relative references.
TEST(ObjectReader, RefusesDamagedObjectsWithoutCrashing) {
    for (const char* name : {"layout.o", "comdat_second.o", "got.o"}) {
        bytes good = packtest::read_bytes(std::string(OBJECTS) + "/" + name);
        ASSERT_EQ(read_and_link(good), -1) << name;
        t01test::stream_capture quiet(stderr);
        int refused = 0;
        for (std::size_t n = 0; n < good.size(); ++n) {
            int status = read_and_link(bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
            ASSERT_TRUE(status == -1 || status == 1) << name << " " << n;
            refused += status == 1;
        }
        std::mt19937 rng(11);
        for (int round = 0; round < 4000; ++round) {
            bytes b = good;
            int flips = 1 + rng() % 4;
            for (int i = 0; i < flips; ++i) b[rng() % b.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            int status = read_and_link(b);
            ASSERT_TRUE(status == -1 || status == 1) << name << " round " << round;
        }
        std::string said = quiet.take();
        EXPECT_GT(refused, 0) << name;
        EXPECT_NE(said.find("t01pack: damaged.o: "), std::string::npos) << name;
    }
}

// liblink.a as `ar rcs` wrote it: a symbol index, a long-name table (for
// member_CHAINED.o, 16 bytes) and three members.
TEST(ArchiveReader, MembersAndTheSymbolIndex) {
    const bytes good = packtest::read_bytes(std::string(OBJECTS) + "/liblink.a");
    pack::Archive a = pack::read_archive("liblink.a", good);
    ASSERT_EQ(a.members.size(), 3u);
    EXPECT_EQ(a.members[0].name, "member_CHAINED.o");
    EXPECT_EQ(a.members[1].name, "member_FINISH.o");
    EXPECT_EQ(a.members[2].name, "member_UNUSED.o");
    ASSERT_EQ(a.index.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(a.index[i].member, i);
    EXPECT_EQ(a.index[1].name, "finish");
    const bytes member = pack::member_bytes(a, 1);
    EXPECT_EQ(pack::read_object("member", member).path, "member");
}

TEST(ArchiveReader, RefusesDamagedArchives) {
    const bytes good = packtest::read_bytes(std::string(OBJECTS) + "/liblink.a");
    const std::size_t first = 8;  // the first member's header, the symbol index's
    auto changed = [&](std::size_t at, const std::string& text) {
        bytes b = good;
        std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    const struct {
        bytes archive;
        const char* message;
    } cases[] = {
        {bytes(good.begin(), good.begin() + 7), "not an archive"},
        {bytes(good.begin(), good.begin() + 40), "member header at offset 8 runs off the file"},
        {changed(first + 58, "x\n"), "no member header at offset 8"},
        {changed(first + 48, "12x       "), "member at offset 8 has no size"},
        {changed(first + 48, "9999999   "), "member at offset 8 runs off the file"},
        {changed(first + 60, std::string("\x7f\xff\xff\xff", 4)), "symbol index of 2147483647 entries runs off its member"},
        {changed(first + 64, std::string("\x00\x00\x00\x09", 4)), "symbol index names a member at offset 9, where none starts"},
        {changed(first, "/ignored/       "), "archive without a symbol index"},
    };
    for (const auto& c : cases) {
        t01test::stream_capture quiet(stderr);
        EXPECT_EQ(t01test::exit_status_of([&] { pack::read_archive("damaged.a", c.archive); }), 1) << c.message;
        const std::string said = quiet.take();
        EXPECT_NE(said.find(std::string("t01pack: damaged.a: ") + c.message), std::string::npos) << said;
    }
}

}  // namespace
