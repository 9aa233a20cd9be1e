#include "range_decoder.h"
#include "rcm_model.h"

namespace t01 {

bool rc_start(range_decoder& rc, const std::uint8_t* at, const std::uint8_t* end) {
    if (end - at < 4) return false;
    rc.code = (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) |
              (std::uint32_t{at[2]} << 8) | at[3];
    rc.cur = at + 4;
    rc.end = end;
    rc.range = 0xFFFFFFFFu;
    return true;
}

void rc_source_exhausted() { throw decode_abandoned{}; }

// Records 1, 2 and 3, which code the change point itself, never have a
// countdown, so a change point never starts another; they are never usual
// records either (their fast_uses stay 0), so their countdown fields are
// the truth here.
void rc_reparam(rc_context& x, prob_params& r) {
    const unsigned k = static_cast<unsigned>(&r - x.rec);
    if (!rc_bit(x.rc, x, x.cells + rcm::continue_flag, x.rec[rcm::rec_continue]))
        throw decode_abandoned{};
    const std::uint32_t keep = rc_bit(x.rc, x, x.cells + rcm::change_flag(k, r.last), x.rec[rcm::rec_change_flag]);
    r.last = static_cast<std::uint8_t>(keep);
    if (keep) return;
    std::uint32_t s = 1, v = 1;
    for (int i = 0; i < 4; ++i) s = 2 * s + rc_bit(x.rc, x, x.cells + rcm::new_s_base + s, x.rec[rcm::rec_new_st]);
    s &= 15;
    if (s == 15) throw decode_abandoned{};
    for (int i = 0; i < 4; ++i) v = 2 * v + rc_bit(x.rc, x, x.cells + rcm::new_t_base + v, x.rec[rcm::rec_new_st]);
    const std::uint32_t t = (((v & 15) - 1) & 15) + 1;  // 0 stands for 16
    if (s != r.s || t != r.t) r.may_need_clamp = true;
    rc_setparams(r, s, t);
}

std::uint32_t rc_tree_slow(rc_context& x, prob_cell* base, unsigned nbits, std::uint32_t v, prob_params& r) {
    if (r.fast_uses != 0) {
        r.countdown = r.fast_uses;
        r.fast_uses = 0;
    }
    do {
        v = 2 * v + rc_bit(x.rc, x, base + v, r);
    } while (--nbits != 0);
    rc_refresh_fast_uses(r);
    return v;
}

}  // namespace t01
