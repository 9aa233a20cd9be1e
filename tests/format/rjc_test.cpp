// The relative-jump conversion filter: which operands it takes, what it
// writes, and that the two directions undo each other.
#include "format/rjc.h"
#include "format/rjc_scan.h"
#include "tests/support/rjc_reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

struct run_result {
    bytes block;
    std::int32_t count;
    std::string out;  // what the filter printed
};

run_result run(bytes block, std::int32_t region_start, std::int32_t block_address,
               std::int32_t region_end, bool to_absolute) {
    testing::internal::CaptureStdout();
    std::int32_t count = t01::rjc(block.data(), block.data() + block.size(), region_start,
                                  block_address, region_end, to_absolute);
    return {block, count, testing::internal::GetCapturedStdout()};
}

const std::string warning = "rjc: warning: extend convert enabled\n";

struct rjc_case {
    const char* what;
    bytes in;
    bool to_absolute;
    bytes out;
    std::int32_t count;
    bool warns;
};

// All over a block of its own length as region, block address 0, the way
// the loader runs it.
const rjc_case cases[] = {
    {"a call of offset 5 from 5 becomes 0, stored as 0x80808080",
     {0xE8, 5, 0, 0, 0, 0, 0, 0, 0, 0}, false,
     {0xE8, 0x80, 0x80, 0x80, 0x80, 0, 0, 0, 0, 0}, 1, true},
    {"and comes back", {0xE8, 0x80, 0x80, 0x80, 0x80, 0, 0, 0, 0, 0}, true,
     {0xE8, 5, 0, 0, 0, 0, 0, 0, 0, 0}, 1, false},
    {"a zero displacement stays", {0xE8, 0, 0, 0, 0, 0x90, 0x90, 0x90}, false,
     {0xE8, 0, 0, 0, 0, 0x90, 0x90, 0x90}, 0, false},
    {"a zero displacement stays backwards", {0xE8, 0, 0, 0, 0, 0x90, 0x90, 0x90}, true,
     {0xE8, 0, 0, 0, 0, 0x90, 0x90, 0x90}, 0, false},
    {"jmp to absolute 2 from behind its operand at 6",
     {0x90, 0xE9, 2, 0, 0, 0, 0x90, 0x90}, false,
     {0x90, 0xE9, 0xFC, 0xFF, 0xFF, 0xFF, 0x90, 0x90}, 1, false},
    {"jcc backwards to absolute", {0x90, 0x0F, 0x84, 0xFA, 0xFF, 0xFF, 0xFF, 0x90}, true,
     {0x90, 0x0F, 0x84, 0x01, 0, 0, 0, 0x90}, 1, false},
    {"0F 7x and 0F 9x are no candidates", {0x0F, 0x75, 2, 0, 0, 0, 0x0F, 0x95, 2, 0, 0, 0},
     false, {0x0F, 0x75, 2, 0, 0, 0, 0x0F, 0x95, 2, 0, 0, 0}, 0, false},
    {"E8 with its operand cut by the end", {0x90, 0x90, 0xE8, 1, 0, 0}, false,
     {0x90, 0x90, 0xE8, 1, 0, 0}, 0, false},
    {"E8 with its whole operand at the end", {0x90, 0xE8, 1, 0, 0, 0}, false,
     {0x90, 0xE8, 0xFB, 0xFF, 0xFF, 0xFF}, 1, false},
    {"0F 8x with its operand cut by the end", {0x0F, 0x85, 1, 0, 0}, false,
     {0x0F, 0x85, 1, 0, 0}, 0, false},
    {"a target outside the region stays", {0xE8, 0x40, 0, 0, 0, 0x90, 0x90, 0x90}, false,
     {0xE8, 0x40, 0, 0, 0, 0x90, 0x90, 0x90}, 0, false},
    {"E8 E8: the second is inside the first operand",
     {0xE8, 0xE8, 0x01, 0, 0, 0, 0, 0, 0, 0}, false,
     {0xE8, 0xE8, 0x01, 0, 0, 0, 0, 0, 0, 0}, 0, false},
    // Unchanged operand 00 00 E8 05: an E8 in its third byte starts no
    // candidate, one in its last byte does.
    {"E8 in an unchanged operand's third byte", {0xE8, 0, 0, 0xE8, 5, 0, 0, 0, 0, 0}, false,
     {0xE8, 0, 0, 0xE8, 5, 0, 0, 0, 0, 0}, 0, false},
    {"E8 in an unchanged operand's last byte", {0xE8, 0, 0, 0, 0xE8, 5, 0, 0, 0, 0}, false,
     {0xE8, 0, 0, 0, 0xE8, 0xFC, 0xFF, 0xFF, 0xFF, 0}, 1, false},
};

TEST(Rjc, Cases) {
    for (const auto& c : cases) {
        auto r = run(c.in, 0, 0, static_cast<std::int32_t>(c.in.size()), c.to_absolute);
        EXPECT_EQ(r.block, c.out) << c.what;
        EXPECT_EQ(r.count, c.count) << c.what;
        EXPECT_EQ(r.out, c.warns ? warning : "") << c.what;
    }
}

TEST(Rjc, WarnsOnEveryZeroResult) {
    // Two calls whose targets are the byte behind each.
    bytes block = {0xE8, 5, 0, 0, 0, 0xE8, 10, 0, 0, 0, 0x90, 0x90};
    auto r = run(block, 0, 0, 12, false);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.out, warning + warning);
}

TEST(Rjc, BlockAddressAndRegionOffsetTheTargets) {
    // The block sits at 0x1000 in a region 0x1000..0x2000: a call at its
    // start to absolute 0x1800 gets displacement 0x1800 - 0x1005.
    bytes block = {0xE8, 0x00, 0x18, 0, 0, 0x90, 0x90, 0x90};
    auto r = run(block, 0x1000, 0x1000, 0x2000, false);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.block, (bytes{0xE8, 0xFB, 0x07, 0, 0, 0x90, 0x90, 0x90}));
    // A target below the region, but within reach of the block, moves up by
    // the region's width so the mapping stays one to one.
    // Region 0x1010..0x1100, n = 0x1005: 0x1001 lies in [0x1010 - n, 0x1010)
    // and is stored as 0x1001 + 0xF0.
    bytes below = {0xE8, 0x01, 0x10, 0, 0, 0x90};
    auto b = run(below, 0x1010, 0x1000, 0x1100, false);
    EXPECT_EQ(b.count, 1);
    EXPECT_EQ(b.block, (bytes{0xE8, 0xF1, 0x10, 0, 0, 0x90}));
}

TEST(Rjc, RewrittenOperandBytesAreNotScannedAgain) {
    // The call's operand becomes 0B 00 00 E8. Scanned again, that E8 would
    // start a candidate whose operand (the four zeros) converts too.
    bytes block = {0xE8, 0x10, 0, 0, 0xE8, 0, 0, 0, 0, 0x90, 0x90, 0x90};
    auto r = run(block, static_cast<std::int32_t>(0x80000000u), 0, 0x7fffffff, false);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.block, (bytes{0xE8, 0x0B, 0, 0, 0xE8, 0, 0, 0, 0, 0x90, 0x90, 0x90}));
}

// Random blocks made mostly of opcode bytes and small operand bytes, so that
// candidates overlap, operands fall in and out of the region, and 0 and
// 0x80808080 turn up.
bytes random_block(std::mt19937& rng, std::size_t size) {
    static const std::uint8_t alphabet[] = {0xE8, 0xE9, 0x0F, 0x80, 0x85, 0x8F, 0x00, 0x00,
                                            0x01, 0x02, 0x05, 0x10, 0x80, 0xFF, 0xFE, 0x7F};
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<int> any(0, 255);
    bytes b(size);
    for (auto& x : b) x = (rng() % 4 == 0) ? static_cast<std::uint8_t>(any(rng)) : alphabet[pick(rng)];
    return b;
}

TEST(Rjc, BothDirectionsUndoEachOtherWithEqualCounts) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 3000; ++round) {
        std::size_t size = 1 + rng() % 300;
        bytes block = random_block(rng, size);
        std::int32_t block_address, region_start, region_end;
        switch (round % 4) {
            case 0:  // the loader's use
                block_address = 0;
                region_start = 0;
                region_end = static_cast<std::int32_t>(size);
                break;
            case 1:  // a block inside a larger region
                block_address = 0x400;
                region_start = 0x100;
                region_end = 0x800;
                break;
            case 2:  // a region that holds 0 and 0x80808080 alike
                block_address = static_cast<std::int32_t>(rng() % 0x100);
                region_start = static_cast<std::int32_t>(0x80800000u);
                region_end = 0x10000000;
                break;
            default:
                // Any block address at which the distance n to the byte
                // behind an operand is not negative: the two ranges that
                // trade places are then disjoint. (With n negative the
                // mapping is no longer one to one; the loader never uses
                // such an address.)
                block_address = static_cast<std::int32_t>(rng() % 0x10000) - 4;
                region_start = static_cast<std::int32_t>(rng() % 0x200) - 0x100;
                region_end = region_start + static_cast<std::int32_t>(rng() % 0x400);
                break;
        }
        for (bool first : {false, true}) {
            auto there = run(block, region_start, block_address, region_end, first);
            auto back = run(there.block, region_start, block_address, region_end, !first);
            ASSERT_EQ(back.block, block) << "round " << round << " first " << first;
            ASSERT_EQ(back.count, there.count) << "round " << round << " first " << first;
        }
    }
}

// Code-like blocks of several KiB: mostly arbitrary bytes, about one in
// twenty an opcode of a candidate, so that the wide scan passes over runs
// of bytes between candidates as it does in real code, and meets the end
// of the block at every distance.
bytes code_like_block(std::mt19937& rng, std::size_t size) {
    bytes b = random_block(rng, size);
    for (auto& x : b)
        if (rng() % 5 != 0) x = static_cast<std::uint8_t>(rng() % 0xE0 + 0x10);  // no E8, E9 or 0F
    return b;
}

TEST(RjcScan, MapAndBytewiseFindTheSameCandidates) {
    if (!t01::has_wide_scan()) GTEST_SKIP() << "no SSE2 here";
    std::mt19937 rng(77);
    for (int round = 0; round < 200; ++round) {
        const std::size_t size = t01::candidate_map_room + rng() % 600;
        const bytes block = round % 2 ? random_block(rng, size) : code_like_block(rng, size);
        for (std::size_t at = 0; size - at >= t01::candidate_map_room; ++at) {
            std::uint32_t want = 0;
            for (std::size_t q = at; (q = t01::next_candidate_bytewise(block.data(), q, size)) < at + 32; ++q)
                want |= 1u << (q - at);
            ASSERT_EQ(t01::candidate_map(block.data() + at), want) << "round " << round << " at " << at;
        }
    }
}

TEST(Rjc, WritesWhatTheByteAtATimeFilterWrites) {
    std::mt19937 rng(4321);
    for (int round = 0; round < 400; ++round) {
        const std::size_t size = 1 + rng() % 20000;
        const bytes block = round % 3 ? code_like_block(rng, size) : random_block(rng, size);
        // The loader's arguments, and a region around the block.
        const auto whole = static_cast<std::int32_t>(size);
        const std::int32_t region_start = round % 2 ? 0 : -0x800;
        const std::int32_t block_address = round % 2 ? 0 : 0x100;
        const std::int32_t region_end = round % 2 ? whole : whole + 0x800;
        for (bool to_absolute : {false, true}) {
            bytes expected = block;
            const std::int32_t expected_count = t01test::rjc_reference(
                expected.data(), expected.data() + size, region_start, block_address, region_end, to_absolute);
            auto r = run(block, region_start, block_address, region_end, to_absolute);
            ASSERT_EQ(r.block, expected) << "round " << round << " to_absolute " << to_absolute;
            ASSERT_EQ(r.count, expected_count) << "round " << round << " to_absolute " << to_absolute;
        }
    }
}

// Short blocks dense with candidates: the filter maps 32 positions at a
// time while a map's bytes are all in the block and finds the rest one at a
// time, so candidates meet that change-over and the block's end at every
// distance.
TEST(Rjc, ShortDenseBlocksAsTheByteAtATimeFilter) {
    std::mt19937 rng(99);
    constexpr std::uint8_t dense[] = {0xE8, 0xE9, 0x0F, 0x85, 0x00, 0x01, 0xFF};
    for (std::size_t size = 1; size <= 140; ++size) {
        for (int round = 0; round < 20; ++round) {
            bytes block = random_block(rng, size);
            for (auto& x : block)
                if (rng() % 2) x = dense[rng() % sizeof dense];
            const auto whole = static_cast<std::int32_t>(size);
            for (bool to_absolute : {false, true}) {
                bytes expected = block;
                const std::int32_t expected_count =
                    t01test::rjc_reference(expected.data(), expected.data() + size, 0, 0, whole, to_absolute);
                auto r = run(block, 0, 0, whole, to_absolute);
                ASSERT_EQ(r.block, expected) << "size " << size << " round " << round;
                ASSERT_EQ(r.count, expected_count) << "size " << size << " round " << round;
            }
        }
    }
}

}  // namespace
