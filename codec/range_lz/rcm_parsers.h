// The two parsers of method 0x89, which drive the symbol writer from its
// current position to the end of its data. The finder of each has every
// position before w.pos inserted.
#pragma once

#include "codec/lz/match_finder.h"
#include "codec/lz/tree_finder.h"
#include "codec/range_lz/rcm_writer.h"

#include <cstdint>

namespace t01 {

// About how far a match as long as the finder compares is followed (the
// length has no upper limit in this method): a longer run goes on as a
// further symbol.
inline constexpr std::uint32_t rcm_max_run = 1u << 30;

// A match or repeat at each position unless the next one offers a clearly
// better match, on hash chains (rcm_lazy.cpp).
void parse_lazy(RcmWriter& w, MatchFinder& mf);

// Cheapest paths through windows of positions, priced with the model
// (rcm_optimal.cpp).
void parse_optimal(RcmWriter& w, TreeFinder& tf);

}  // namespace t01
