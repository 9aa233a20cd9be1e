// The two parsers of method 0x89, which drive the symbol writer from its
// current position to the end of its data.
#pragma once

#include "codec/lz/tree_finder.h"
#include "codec/range_lz/rcm_writer.h"

namespace t01 {

// Cheapest paths through windows of positions, priced with the model. The
// finder has every position before w.pos inserted.
void parse_optimal(RcmWriter& w, TreeFinder& tf);

}  // namespace t01
