// The optimal parser of method 0x89: the cheapest path through a window of
// positions, priced with the writer's model.
//
// From the current position, every choice is a step to a later position:
// a literal (or the one-byte repeat of rep0) one byte on, a repeat of one
// of the four recent distances or a match the finder knows, each for any
// length up to its longest, and behind a repeat or match at its longest a
// literal and a repeat of the same distance. Each position keeps the
// cheapest way found to reach it, and with it the coder state and recent
// distances that way leaves, which price the steps from there. Positions
// are settled in order, the finder is asked at each, and the window ends
// where no step reaches further, at 4096 positions, or at a match of
// `nice` bytes (the finder compares no further), which the next window
// takes whole, however long it is. The path is then written out, symbol by
// symbol.
//
// The prices of lengths and distances come from tables refreshed every 256
// symbols; the model moves slowly enough for that.
#include "codec/range_lz/rcm_parsers.h"
#include "codec/range_lz/rcm_prices.h"

#include <algorithm>

namespace t01 {

namespace {

using namespace rcm;

constexpr std::uint32_t window = 4096;
constexpr std::uint32_t max_len = price_max_len;

// A step is one symbol, or three: a match or repeat, the literal that
// breaks it, and the repeat of the same distance that goes on behind the
// literal (data that differs from earlier data in single bytes, as tables
// and machine code often do, costs a literal and a cheap repeat there).
enum StepKind : std::uint8_t {
    step_literal,
    step_short_rep,
    step_rep,
    step_match,
    step_rep_literal_rep0,
    step_match_literal_rep0,
};

struct Node {
    std::uint32_t price;
    std::uint32_t from;     // the position this step starts at
    std::uint32_t arg;      // rep index or distance
    std::uint32_t len1;     // three-symbol steps: the first symbol's copy count
    std::uint8_t kind;
    std::uint8_t state;     // coder state after the step
    std::uint32_t rep[4];   // recent distances after the step
};

struct OptimalParser {
    RcmWriter& w;
    TreeFinder& tf;
    const std::uint8_t* data;
    std::uint32_t size;
    RcmPrices prices;
    std::uint32_t symbols_since_refresh = 0;
    // A three-symbol step reaches up to 2 * max_len + 1 positions on.
    std::vector<Node> nodes = std::vector<Node>(window + 2 * max_len + 2);
    std::vector<std::uint32_t> path = std::vector<std::uint32_t>(window + 1);
    std::vector<LzMatch> found = std::vector<LzMatch>(mf_max_matches);
    std::uint32_t pb_mask = (1u << w.m.pb) - 1;  // of the position state
    unsigned found_n = 0;
    bool have_found = false;  // `found` holds the matches at w.pos
};

std::uint32_t match_flag_price(const RcmWriter& w, std::uint32_t state, std::uint32_t ps, bool match) {
    const std::uint32_t D = w.m.decision;
    return price_cell(w, match_flag(ps, state), match ? D : 1 - D);
}

std::uint32_t rep_price(const RcmWriter& w, const RcmPrices& pr, unsigned index, std::uint32_t count,
                        std::uint32_t state, std::uint32_t ps) {
    const std::uint32_t D = w.m.decision;
    std::uint32_t p = match_flag_price(w, state, ps, true) + price_cell(w, repeat_flag(state), D);
    if (index == 0) {
        p += price_cell(w, rep0_flag(state), 1 - D) + price_cell(w, long_rep0_flag(ps, state), 1);
    } else {
        p += price_cell(w, rep0_flag(state), D);
        if (index == 1) {
            p += price_cell(w, rep1_flag(state), 1 - D);
        } else {
            p += price_cell(w, rep1_flag(state), D);
            p += price_cell(w, rep2_flag(state), index == 2 ? 1 - D : D);
        }
    }
    return p + length_price(pr, 1, ps, count);
}

std::uint32_t short_rep_price(const RcmWriter& w, std::uint32_t state, std::uint32_t ps) {
    const std::uint32_t D = w.m.decision;
    return match_flag_price(w, state, ps, true) + price_cell(w, repeat_flag(state), D) +
           price_cell(w, rep0_flag(state), 1 - D) + price_cell(w, long_rep0_flag(ps, state), 0);
}

void relax(Node& to, std::uint32_t price, std::uint32_t from, std::uint8_t kind, std::uint32_t arg,
           std::uint32_t len1 = 0) {
    if (price < to.price) {
        to.price = price;
        to.from = from;
        to.kind = kind;
        to.arg = arg;
        to.len1 = len1;
    }
}

// Fills in the state and recent distances that node `at`'s step leaves.
void settle(std::vector<Node>& nodes, std::uint32_t at) {
    Node& n = nodes[at];
    const Node& f = nodes[n.from];
    std::copy(f.rep, f.rep + 4, n.rep);
    switch (n.kind) {
    case step_literal: n.state = static_cast<std::uint8_t>(state_after_literal(f.state)); break;
    case step_short_rep: n.state = static_cast<std::uint8_t>(state_after_short_rep(f.state)); break;
    case step_rep:
    case step_rep_literal_rep0: {
        const std::uint32_t d = f.rep[n.arg];
        for (std::uint32_t j = n.arg; j > 0; --j) n.rep[j] = n.rep[j - 1];
        n.rep[0] = d;
        n.state = static_cast<std::uint8_t>(state_after_rep(f.state));
        break;
    }
    case step_match:
    case step_match_literal_rep0:
        n.rep[3] = f.rep[2];
        n.rep[2] = f.rep[1];
        n.rep[1] = f.rep[0];
        n.rep[0] = n.arg;
        n.state = static_cast<std::uint8_t>(state_after_match(f.state));
        break;
    }
    // Three-symbol steps go on with the literal and the repeat of rep0.
    if (n.kind >= step_rep_literal_rep0)
        n.state = static_cast<std::uint8_t>(state_after_rep(state_after_literal(n.state)));
}

void emit(OptimalParser& op, std::uint32_t end) {
    // Walk back from `end`, then write forward.
    std::size_t steps = 0;
    for (std::uint32_t at = end; at != 0; at = op.nodes[at].from) op.path[steps++] = at;
    for (std::size_t i = steps; i-- > 0;) {
        const Node& n = op.nodes[op.path[i]];
        const std::uint32_t count = op.path[i] - n.from;
        switch (n.kind) {
        case step_literal: rcw_literal(op.w); break;
        case step_short_rep: rcw_short_rep(op.w); break;
        case step_rep: rcw_rep(op.w, n.arg, count); break;
        case step_match: rcw_match(op.w, n.arg, count); break;
        case step_rep_literal_rep0:
        case step_match_literal_rep0:
            if (n.kind == step_rep_literal_rep0)
                rcw_rep(op.w, n.arg, n.len1);
            else
                rcw_match(op.w, n.arg, n.len1);
            rcw_literal(op.w);
            rcw_rep(op.w, 0, count - n.len1 - 1);
            op.symbols_since_refresh += 2;
            break;
        }
        if (++op.symbols_since_refresh >= 256) {
            refresh_prices(op.w, op.prices);
            op.symbols_since_refresh = 0;
        }
    }
}

// The length of the repeat of `dist` at `pos`, up to `limit`.
std::uint32_t rep_length(const std::uint8_t* data, std::uint32_t pos, std::uint32_t dist, std::uint32_t limit) {
    if (dist > pos) return 0;
    return common_length(data + pos, data + pos - dist, limit);
}

// The length of the repeat of `dist` behind a copy of `len` bytes at `pos`
// and the literal after it, when at least 2 (else 0).
std::uint32_t tail_length(const OptimalParser& op, std::uint32_t pos, std::uint32_t len, std::uint32_t dist) {
    const std::uint32_t at = pos + len + 1;
    if (at >= op.size) return 0;
    const std::uint32_t l = common_length(op.data + at, op.data + at - dist, std::min(op.tf.nice, op.size - at));
    return l >= 2 ? l : 0;
}

// Relaxes the three-symbol step from `cur` whose first symbol costs
// `first` (from the price at cur on) and leaves coder state `state1`.
void relax_tail(OptimalParser& op, std::uint32_t cur, std::uint32_t first, std::uint32_t state1, std::uint32_t len,
                std::uint32_t dist, std::uint32_t tail, std::uint8_t kind, std::uint32_t arg) {
    const RcmWriter& w = op.w;
    const std::uint32_t pb_mask = op.pb_mask;
    const std::uint32_t lit_pos = static_cast<std::uint32_t>(w.pos) + cur + len;
    const std::uint32_t lit = match_flag_price(w, state1, lit_pos & pb_mask, false) +
                              literal_price(w, lit_pos, state1, dist);
    const std::uint32_t state2 = state_after_literal(state1);
    const std::uint32_t rep0 = rep_price(w, op.prices, 0, tail, state2, (lit_pos + 1) & pb_mask);
    relax(op.nodes[cur + len + 1 + tail], first + lit + rep0, cur, kind, arg, len);
}

// What the window knows at the position it has come to: the finder's
// matches there, the lengths of the four repeats of the node's recent
// distances, and the repeats behind each repeat and match at its longest
// and a literal (0: none of 2 bytes or more).
struct Here {
    std::uint32_t cur;    // in the window
    std::uint32_t pos;    // in the data
    std::uint32_t limit;  // the longest copy from here
    std::uint32_t state;  // of the node at cur
    std::uint32_t ps;     // position state
    const LzMatch* m;
    unsigned n;
    std::uint32_t rep_len[4];
    std::uint32_t rep_tail[4];
    std::uint32_t match_tail[mf_max_matches];
};

// Asks the finder at `cur` (at the window's start it may have been asked
// already, by the window before) and fills in `h`. False when a long match
// here ends the window before it; the next window takes it.
bool look_here(OptimalParser& op, std::uint32_t cur, Here& h) {
    const std::uint32_t pos = static_cast<std::uint32_t>(op.w.pos) + cur;
    if (!op.have_found || cur > 0) op.found_n = tf_find(op.tf, pos, op.found.data());
    op.have_found = false;
    h.m = op.found.data();
    h.n = op.found_n;
    if (cur > 0 && h.n > 0 && h.m[h.n - 1].len >= op.tf.nice) {
        op.have_found = true;
        return false;
    }
    const Node& at = op.nodes[cur];
    h.cur = cur;
    h.pos = pos;
    h.limit = std::min(max_len, op.size - pos);
    h.state = at.state;
    h.ps = pos & op.pb_mask;
    for (unsigned i = 0; i < 4; ++i) h.rep_len[i] = rep_length(op.data, pos, at.rep[i], h.limit);
    return true;
}

// At the window's start, a repeat or match that reaches nice bytes or the
// end of the data goes out at once, however long it is. True when it did
// (the window is done).
bool write_long_start(OptimalParser& op, const Here& h) {
    RcmWriter& w = op.w;
    const std::uint8_t* const data = op.data;
    const Node& at = op.nodes[0];
    const std::uint32_t pos = h.pos;
    unsigned best = 0;
    for (unsigned i = 1; i < 4; ++i)
        if (h.rep_len[i] > h.rep_len[best]) best = i;
    std::uint32_t long_len = 0;
    std::uint32_t dist = 0;
    if (h.rep_len[best] >= op.tf.nice || (h.rep_len[best] >= 2 && h.rep_len[best] == h.limit)) {
        long_len = h.rep_len[best];
        dist = at.rep[best];
    } else if (h.n > 0 && h.m[h.n - 1].len >= op.tf.nice) {
        // The finder compares no further than nice bytes.
        dist = h.m[h.n - 1].dist;
        long_len = common_length(data + pos, data + pos - dist, std::min(max_len, op.size - pos));
    }
    if (long_len == 0) return false;
    // The length has no upper limit in this method.
    if (long_len == max_len)
        long_len += common_length(data + pos + max_len, data + pos + max_len - dist,
                                  std::min<std::uint32_t>(op.size - pos - max_len, rcm_max_run));
    if (dist == at.rep[best] && h.rep_len[best] >= 2 && long_len >= h.rep_len[best])
        rcw_rep(w, best, long_len);
    else
        rcw_match(w, dist, long_len);
    for (std::uint32_t i = 1; i < long_len; ++i) tf_skip(op.tf, pos + i);
    if (++op.symbols_since_refresh >= 256) {
        refresh_prices(w, op.prices);
        op.symbols_since_refresh = 0;
    }
    return true;
}

// The three-symbol steps' tails of `h`, and the positions the steps from
// here reach first, which start out unreached. Answers the furthest
// position a step reaches now.
std::uint32_t open_reach(OptimalParser& op, Here& h, std::uint32_t len_end) {
    const Node& at = op.nodes[h.cur];
    for (unsigned i = 0; i < 4; ++i) {
        h.rep_tail[i] = 0;
        if (h.rep_len[i] >= 2) h.rep_tail[i] = tail_length(op, h.pos, h.rep_len[i], at.rep[i]);
    }
    for (unsigned j = 0; j < h.n; ++j) h.match_tail[j] = tail_length(op, h.pos, h.m[j].len, h.m[j].dist);

    std::uint32_t reach = h.cur + 1;
    for (unsigned i = 0; i < 4; ++i)
        reach = std::max(reach, h.cur + h.rep_len[i] + (h.rep_tail[i] ? 1 + h.rep_tail[i] : 0));
    for (unsigned j = 0; j < h.n; ++j)
        reach = std::max(reach, h.cur + h.m[j].len + (h.match_tail[j] ? 1 + h.match_tail[j] : 0));
    for (std::uint32_t i = len_end + 1; i <= reach; ++i) op.nodes[i].price = price_infinity;
    return std::max(len_end, reach);
}

// The literal, or the one-byte repeat.
void relax_literal(OptimalParser& op, const Here& h) {
    const RcmWriter& w = op.w;
    const Node& at = op.nodes[h.cur];
    const std::uint32_t lit =
        at.price + match_flag_price(w, h.state, h.ps, false) + literal_price(w, h.pos, h.state, at.rep[0]);
    relax(op.nodes[h.cur + 1], lit, h.cur, step_literal, 0);
    if (at.rep[0] <= h.pos && op.data[h.pos] == op.data[h.pos - at.rep[0]])
        relax(op.nodes[h.cur + 1], at.price + short_rep_price(w, h.state, h.ps), h.cur, step_short_rep, 0);
}

// Repeats, every length. All repeats share the length prices, so a repeat
// that costs no less than an earlier one up to the length both reach
// cannot win there: its lengths start above it.
void relax_repeats(OptimalParser& op, const Here& h) {
    const RcmWriter& w = op.w;
    const Node& at = op.nodes[h.cur];
    const std::uint32_t cur = h.cur, ps = h.ps;
    std::uint32_t rep_head[4];
    for (unsigned i = 0; i < 4; ++i) {
        if (h.rep_len[i] < 2) continue;
        const std::uint32_t head =
            at.price + rep_price(w, op.prices, i, 2, h.state, ps) - length_price(op.prices, 1, ps, 2);
        rep_head[i] = head;
        std::uint32_t covered = 1;
        for (unsigned j = 0; j < i; ++j)
            if (h.rep_len[j] >= 2 && rep_head[j] <= head) covered = std::max(covered, h.rep_len[j]);
        for (std::uint32_t l = covered + 1; l <= h.rep_len[i]; ++l)
            relax(op.nodes[cur + l], head + length_price(op.prices, 1, ps, l), cur, step_rep, i);
        if (h.rep_tail[i] != 0)
            relax_tail(op, cur, head + length_price(op.prices, 1, ps, h.rep_len[i]), state_after_rep(h.state),
                       h.rep_len[i], at.rep[i], h.rep_tail[i], step_rep_literal_rep0, i);
    }
}

// Matches: each length at the nearest distance that reaches it.
void relax_matches(OptimalParser& op, const Here& h) {
    if (h.n == 0) return;
    const RcmWriter& w = op.w;
    const Node& at = op.nodes[h.cur];
    const std::uint32_t cur = h.cur, ps = h.ps;
    const LzMatch* const m = h.m;
    const std::uint32_t head =
        at.price + match_flag_price(w, h.state, ps, true) + price_cell(w, repeat_flag(h.state), 1 - w.m.decision);
    // A match no longer than the repeat of rep0 here costs more than that
    // repeat: its lengths start above it.
    std::uint32_t l = std::max(2u, h.rep_len[0] + 1);
    for (unsigned j = 0; j < h.n; ++j) {
        if (m[j].len < l) continue;
        const std::uint32_t dist = m[j].dist;
        std::uint32_t dprice[4];
        distance_prices(w, op.prices, dist, dprice);
        for (; l <= m[j].len; ++l)
            relax(op.nodes[cur + l], head + length_price(op.prices, 0, ps, l) + dprice[std::min(l - 2, 3u)], cur,
                  step_match, dist);
        if (h.match_tail[j] != 0) {
            const std::uint32_t first =
                head + length_price(op.prices, 0, ps, m[j].len) + dprice[std::min(m[j].len - 2, 3u)];
            relax_tail(op, cur, first, state_after_match(h.state), m[j].len, dist, h.match_tail[j],
                       step_match_literal_rep0, dist);
        }
    }
}

// One window from w.pos: the positions in order, each settled by the
// cheapest step that reaches it and then relaxing the steps from it;
// writes the window's path.
void parse_window(OptimalParser& op) {
    const RcmWriter& w = op.w;
    Node& start = op.nodes[0];
    start.price = 0;
    start.state = static_cast<std::uint8_t>(w.state);
    std::copy(w.rep, w.rep + 4, start.rep);
    std::uint32_t len_end = 0;  // the furthest position a step reaches
    Here h;

    for (std::uint32_t cur = 0;; ++cur) {
        if (cur > 0) {
            settle(op.nodes, cur);
            // Nothing reaches further (the path to here is as good as it
            // gets), or the window is full.
            if (cur == len_end || cur >= window) {
                emit(op, cur);
                return;
            }
        }
        if (!look_here(op, cur, h)) {
            emit(op, cur);
            return;
        }
        if (cur == 0 && write_long_start(op, h)) return;
        len_end = open_reach(op, h, len_end);
        relax_literal(op, h);
        relax_repeats(op, h);
        relax_matches(op, h);
    }
}

}  // namespace

void parse_optimal(RcmWriter& w, TreeFinder& tf) {
    OptimalParser op{w, tf, w.data, static_cast<std::uint32_t>(w.size), {}};
    refresh_prices(w, op.prices);
    while (w.pos < w.size) parse_window(op);
}

}  // namespace t01
