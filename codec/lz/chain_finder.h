// The match finder of methods 0x83 and 0x85: hash chains over 4-byte
// prefixes within a window of the last 2^k positions.
//
// The chain links live in a ring of 2^k slots (a position's slot is the
// position mod 2^k), so the memory a search touches is that of the window,
// whatever the input's size: the time per position stays the same, and an
// 8 MiB input takes twice the time of 4 MiB (a table per position grows
// with the input and falls out of the caches, slower per byte the larger
// the input). A slot is reused once its position has left the window; a
// walk stops at the first link that reaches that far back, and since the
// links of a chain only ever reach further back, everything it would have
// walked on is older still.
//
// Stored positions carry the window size as a bias, so that 0, the empty
// table's entry, reads as a position a whole window before the first byte:
// beyond reach, like any link that has left the window.
//
// `cf_find` at a position answers its matches nearest first, each longer
// than the one before (the parsers weigh a long far match against a
// shorter near one, which costs fewer bytes), and inserts the position;
// `cf_insert` only inserts. Positions go in in order, each once.
#pragma once

#include "codec/lz/lz_match.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace t01 {

struct ChainFinder {
    const std::uint8_t* data = nullptr;
    std::uint32_t window = 0;    // 2^k: the largest distance answered is window - 1
    std::uint32_t hash_bits = 0;
    std::uint32_t depth = 0;     // links followed per search
    std::uint32_t nice = 0;      // a match this long ends the search
    std::vector<std::uint32_t> head;  // hash of 4 bytes -> its newest position + window
    std::vector<std::uint32_t> link;  // position mod window -> the one before in its chain + window
};

// The most matches `cf_find` answers: one per link it follows.
inline constexpr std::uint32_t cf_max_depth = 4096;

// Sets the finder up for the input at `data`; window_bits and hash_bits at
// most 24.
void cf_start(ChainFinder& f, const std::uint8_t* data, unsigned window_bits, unsigned hash_bits,
              std::uint32_t depth, std::uint32_t nice);

// Inserts `pos`, which has at least 4 bytes behind it.
inline void cf_insert(ChainFinder& f, std::uint32_t pos) {
    const std::uint32_t h = hash4(f.data + pos, f.hash_bits);
    f.link[pos & (f.window - 1)] = f.head[h];
    f.head[h] = pos + f.window;
}

// The matches at `pos` of at most max_len bytes (4 <= max_len <= size - pos)
// into out (room for depth entries); answers how many. Inserts `pos`.
std::uint32_t cf_find(ChainFinder& f, std::uint32_t pos, std::uint32_t max_len, LzMatch* out);

}  // namespace t01
