// The match finder of the lazy parsers: hash chains over 3-byte prefixes,
// and a table of the last position of every 2-byte prefix.
//
// Hash chains list earlier positions newest first and are cheap to insert
// into; they suit parsers that skip the positions inside a match. (The
// optimal parser of method 0x89, which searches at every position, has
// binary trees of its own: tree_finder.h.)
//
// Positions are inserted in order; `mf_find` at a position inserts it and
// answers its matches, longest last and strictly increasing in length, so
// that a parser sees for each length the nearest match it knows of.
// `mf_skip` only inserts. The chains are walked at most `depth` steps and
// stop at `nice` bytes.
#pragma once

#include "codec/lz/lz_match.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace t01 {

struct MatchFinder {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t next = 0;              // the next position to insert
    std::uint32_t depth = 32;            // chain steps per search
    std::uint32_t nice = 64;             // a match this long ends the search
    std::uint32_t window = 0xFFFFFFFFu;  // largest distance answered
    std::vector<std::uint32_t> head3;    // hash of 3 bytes -> last position + 1
    std::vector<std::uint32_t> head2;    // 2 bytes -> last position + 1
    std::vector<std::uint32_t> prev;     // position -> earlier position of its chain, + 1
};

inline constexpr unsigned mf_hash_bits = 18;
inline constexpr unsigned mf_max_matches = 300;

void mf_start(MatchFinder& mf, const std::uint8_t* data, std::uint32_t size, std::uint32_t depth,
              std::uint32_t nice, std::uint32_t window);

// The matches at `pos` (== mf.next) no longer than max_len; answers how many
// were written to `out` (room for mf_max_matches).
unsigned mf_find(MatchFinder& mf, std::uint32_t pos, std::uint32_t max_len, LzMatch* out);

void mf_skip(MatchFinder& mf, std::uint32_t pos);

}  // namespace t01
