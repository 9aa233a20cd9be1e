// The choice of model parameters (lc, lp, pb) for method 0x89 by trial:
// the sample at the start of the data is packed at the fastest level with
// each candidate and the smallest wins.
//
// Measured 2026-12 on the benchmark's pieces at level 6: prose and C
// headers gain 0.2% with lc 4, pb 0 over the usual lc 3, lp 0, pb 2;
// i386 code gains 1.3% on an 8 MiB piece (4% on its first 2 MiB) with
// lc 1, lp 2, pb 1 (its bytes depend on their place in the instruction
// more than on the byte before); x86-64 code keeps the usual. The fast
// level ranks the candidates as level 6 does, and its trials cost about 3%
// of a level-6 pack.
#include "codec/range_lz/rcm_encoder.h"

#include <algorithm>

namespace t01 {

namespace {

struct Candidate {
    std::uint8_t lc, lp, pb;
};
// The usual parameters first: they win ties.
constexpr Candidate candidates[] = {{3, 0, 2}, {4, 0, 0}, {1, 2, 1}};

constexpr std::size_t sample_size = 256 * 1024;

}  // namespace

std::uint8_t rcm_param_byte(unsigned model_type, unsigned lc, unsigned lp, unsigned pb) {
    // Model type 1 orders lp and pb the other way round than types 5 and 9.
    return static_cast<std::uint8_t>(model_type == 1 ? lc + 9 * lp + 45 * pb : lc + 9 * pb + 45 * lp);
}

std::uint8_t choose_model_params(const std::uint8_t* data, std::size_t size, const RcmHeadBytes& head) {
    const unsigned type = head.type_byte & 15;
    const std::size_t n = std::min(size, sample_size);
    std::uint8_t best = rcm_param_byte(type, candidates[0].lc, candidates[0].lp, candidates[0].pb);
    if (n == 0) return best;
    std::size_t best_size = SIZE_MAX;
    for (const Candidate& c : candidates) {
        RangeLzOptions trial;
        trial.head = {static_cast<std::uint8_t>(type), rcm_param_byte(type, c.lc, c.lp, c.pb), head.flags};
        const std::size_t packed = encode_range_lz(data, n, 1, trial).size();
        if (packed < best_size) {
            best_size = packed;
            best = trial.head.param;
        }
    }
    return best;
}

}  // namespace t01
