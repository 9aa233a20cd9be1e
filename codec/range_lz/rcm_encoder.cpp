// The encoder of method 0x89: the writer started on the stream's head,
// the first byte as a literal (the decoder takes no other first symbol),
// then the parser of the level: levels 5 to 9 take the optimal parser on
// binary trees, levels 1 to 4 the lazy parser on hash chains
// (rcm_parsers.h).
#include "codec/range_lz/rcm_encoder.h"

#include "codec/range_lz/rcm_parsers.h"

#include <algorithm>
#include <new>

namespace t01 {

namespace {

struct LevelParams {
    std::uint32_t depth, nice;
};

// Search depth and nice length by level: of the hash chains for levels 1
// to 4, of the trees for 5 to 9. Level 6, the default, is measured against
// xz -6 (measured 2026-12 on the benchmark's pieces: depth
// 32 packs within 0.01% of depth 48 and walks less).
LevelParams params_of(int level) {
    static constexpr LevelParams table[10] = {{4, 16},   {4, 16},   {8, 24},   {12, 32},  {16, 48},
                                              {24, 64},  {32, 64},  {96, 128}, {192, 192}, {512, 273}};
    return table[std::clamp(level, 0, 9)];
}

}  // namespace

std::vector<std::uint8_t> encode_range_lz(const std::uint8_t* data, std::size_t size_in, int level,
                                          const RangeLzOptions& options) {
    const std::uint32_t size = static_cast<std::uint32_t>(size_in);
    RcmWriter w;
    rcw_start(w, options.head, data, size, options.policy);
    if (size == 0) return rcw_finish(w);

    const LevelParams lp = params_of(level);
    if (level >= 5) {
        // The optimal parser searches at every position: binary trees.
        TreeFinder tf;
        if (!tf_start(tf, data, size, lp.depth, lp.nice)) throw std::bad_alloc();
        tf_skip(tf, 0);
        rcw_literal(w);
        parse_optimal(w, tf);
    } else {
        MatchFinder mf;
        mf_start(mf, data, size, lp.depth, lp.nice, 0xFFFFFFFFu);
        mf_skip(mf, 0);
        rcw_literal(w);
        parse_lazy(w, mf);
    }
    return rcw_finish(w);
}

}  // namespace t01
