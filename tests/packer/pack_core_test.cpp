// The packer's parts in-process: the object reader and linker on damaged
// objects (they must refuse, never crash).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"
#include "elf_reader.h"
#include "exit_trap.h"
#include "image_reader.h"
#include "link.h"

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

TEST(ObjectReader, RefusesDamagedObjectsWithoutCrashing) {
    bytes good = packtest::read_bytes(std::string(OBJECTS) + "/layout.o");
    ASSERT_EQ(read_and_link(good), -1);
    t01test::stream_capture quiet(stderr);
    int refused = 0;
    for (std::size_t n = 0; n < good.size(); ++n) {
        int status = read_and_link(bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
        ASSERT_TRUE(status == -1 || status == 1) << n;
        refused += status == 1;
    }
    std::mt19937 rng(11);
    for (int round = 0; round < 4000; ++round) {
        bytes b = good;
        int flips = 1 + rng() % 4;
        for (int i = 0; i < flips; ++i) b[rng() % b.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        int status = read_and_link(b);
        ASSERT_TRUE(status == -1 || status == 1) << round;
    }
    std::string said = quiet.take();
    EXPECT_GT(refused, 0);
    EXPECT_NE(said.find("t01pack: damaged.o: "), std::string::npos);
}

}  // namespace
