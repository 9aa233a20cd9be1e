// The two parsers of method 0x89, which drive the symbol writer from its
// current position to the end of its data.
#pragma once

#include "codec/lz/match_finder.h"
#include "codec/range_lz/rcm_writer.h"

namespace t01 {

// Cheapest paths through windows of positions, priced with the model.
void parse_optimal(RcmWriter& w, MatchFinder& mf, std::uint32_t nice);

}  // namespace t01
