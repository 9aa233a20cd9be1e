#include "codec/rangecoder/range_decoder.h"

namespace t01 {

bool rc_start(RangeDecoder& rc, const std::uint8_t* at, const std::uint8_t* end) {
    if (end - at < 4) return false;
    rc.code = (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) |
              (std::uint32_t{at[2]} << 8) | at[3];
    rc.cur = at + 4;
    rc.end = end;
    rc.range = 0xFFFFFFFFu;
    return true;
}

void rc_source_exhausted() { throw DecodeAbandoned{}; }

bool rc_tree_loop_in_i386() {
#ifdef T01_RC_TREE_ASM
    return true;
#else
    return false;
#endif
}

namespace {

// prob_clamp without branches: after a change point many cells lie outside
// the new limits, and the branches of prob_clamp mispredict.
T01_HOT std::uint32_t clamp_cell(std::uint32_t p, std::uint32_t pmin, std::uint32_t pmax, std::uint32_t qmask) {
    std::uint32_t c = p & qmask;
    c = p > pmax ? pmax : c;
    return p < pmin ? pmin : c;
}

}  // namespace

// When no change point can fall inside the tree, its uses are counted at
// once and its bits run with the record's shifts and limits in locals and
// without branches on their values (a record that a change point gave new
// settings stays here for good, see DecoderRecord::may_need_clamp).
template <unsigned N>
std::uint32_t rc_tree_any(RcContext& x, ProbCell* base, unsigned nbits, std::uint32_t v, DecoderRecord& r) {
    unsigned n = N != 0 ? N : nbits;
    std::uint32_t& countdown = r.params.countdown;
    if (r.fast_uses != 0) {
        countdown = r.fast_uses;
        r.fast_uses = 0;
    }
    if (countdown == 0 || countdown > n) {
        if (countdown != 0) countdown -= n;
        std::uint32_t range = x.rc.range, code = x.rc.code;
        const std::uint8_t* cur = x.rc.cur;
        const std::uint8_t* const end = x.rc.end;
        const unsigned t = r.params.t;
        const std::uint32_t qmask = r.params.qmask, pmin = r.params.pmin, pmax = r.params.pmax;
        const bool clamp = r.may_need_clamp;
        do {
            std::uint32_t p = base[v];
            if (clamp) p = clamp_cell(p, pmin, pmax, qmask);
            rc_normalize(range, code, cur, end);
            const std::uint32_t mask = rc_split(range, code, rc_bound<false>(range, p));
            const std::uint32_t up = p + (((prob_top - p) >> t) & qmask), down = p - ((p >> t) & qmask);
            base[v] = static_cast<ProbCell>((up & mask) | (down & ~mask));
            v = 2 * v - mask;
        } while (--n != 0);
        x.rc.range = range;
        x.rc.code = code;
        x.rc.cur = cur;
    } else {
        do {
            v = 2 * v + rc_bit(x.rc, x, base + v, r);
        } while (--n != 0);
    }
    rc_refresh_fast_uses(r);
    return v;
}

template std::uint32_t rc_tree_any<0>(RcContext&, ProbCell*, unsigned, std::uint32_t, DecoderRecord&);
template std::uint32_t rc_tree_any<1>(RcContext&, ProbCell*, unsigned, std::uint32_t, DecoderRecord&);
template std::uint32_t rc_tree_any<3>(RcContext&, ProbCell*, unsigned, std::uint32_t, DecoderRecord&);
template std::uint32_t rc_tree_any<6>(RcContext&, ProbCell*, unsigned, std::uint32_t, DecoderRecord&);
template std::uint32_t rc_tree_any<8>(RcContext&, ProbCell*, unsigned, std::uint32_t, DecoderRecord&);

}  // namespace t01
