// The match finder of the optimal parser (method 0x89): binary trees over
// 4-byte prefixes, with tables of the last position of every 2-byte prefix
// and of each 3-byte hash for the short matches.
//
// The optimal parser asks at every position, the ones inside a match
// included, so each position costs a tree walk. A tree keeps the positions
// of one 4-byte hash ordered by what follows them, compared up to `nice`
// bytes: a search walks about log(n) of them and meets every longer match
// on the way. A walk that reaches `nice` bytes stops there and the new
// position takes the old one's place, so that runs of equal data (where
// every position matches every other) cost no more than a step or two per
// position; the parser extends a match of `nice` bytes itself. The window
// is cyclic, at most `tree_window` bytes back.
//
// Positions are inserted in order; `tf_find` at a position inserts it and
// answers its matches, longest last and strictly increasing in length,
// each the nearest the finder met for its length. `tf_skip` only inserts.
#pragma once

#include "codec/lz/match_finder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace t01 {

// The farthest back a tree reaches: its slots are positions modulo a power
// of two up to this.
inline constexpr std::uint32_t tree_window = 1u << 24;

// A zeroed table of 32-bit words in memory of its own, which the kernel
// may back with 2 MiB pages: a tree walk jumps across tens of MiB, and
// with 4 KiB pages nearly every step of it also misses the TLB.
struct LargeTable {
    std::uint32_t* words = nullptr;
    std::size_t bytes = 0;
    LargeTable() = default;
    LargeTable(const LargeTable&) = delete;
    LargeTable& operator=(const LargeTable&) = delete;
    ~LargeTable();
};

// Gives the table n zeroed words; false when there is no memory for them.
bool large_table_reset(LargeTable& t, std::size_t n);

struct TreeFinder {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t depth = 48;          // tree nodes visited per search
    std::uint32_t nice = 64;           // the longest match compared
    std::uint32_t cycle_mask = 0;      // slots in `son` - 1 (a power of two - 1)
    std::uint32_t hash4_shift = 0;     // 32 - bits of the 4-byte hash
    std::vector<std::uint32_t> head2;  // 2 bytes -> last position + 1
    std::vector<std::uint32_t> head3;  // hash of 3 bytes -> last position + 1
    LargeTable head4;                  // hash of 4 bytes -> tree root, position + 1
    LargeTable son;                    // the two children of each slot, position + 1
};

// False when there is no memory for the trees.
bool tf_start(TreeFinder& tf, const std::uint8_t* data, std::uint32_t size, std::uint32_t depth,
              std::uint32_t nice);

// The matches at `pos` (the next position to insert), at most min(nice,
// size - pos) long; answers how many were written to `out` (room for
// mf_max_matches).
unsigned tf_find(TreeFinder& tf, std::uint32_t pos, LzMatch* out);

void tf_skip(TreeFinder& tf, std::uint32_t pos);

}  // namespace t01
