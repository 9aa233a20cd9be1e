// The lazy parser of method 0x89 (levels 1 to 4), on hash chains, which
// also tries the four recent distances.
//
// At each position: the longest repeat among rep0..rep3 and the longest
// match the finder knows. A repeat is taken when it is about as long as the
// match (a repeat costs no distance); a match of 2 bytes only when it is
// near. Before a match is taken the next position is looked at, and when
// it has a clearly better match (longer, or as long and nearer) the current
// byte goes out as a literal instead. A byte equal to the one at rep0, where
// nothing longer is found, is a one-byte repeat.
#include "codec/range_lz/rcm_parsers.h"

#include <algorithm>
#include <vector>

namespace t01 {

namespace {

constexpr std::uint32_t max_match = 273;  // what the finder looks for

// True when distance `big` is so much farther than `small` that one byte of
// length does not pay for it.
bool much_farther(std::uint32_t small, std::uint32_t big) { return (big >> 7) > small; }

struct Candidate {
    std::uint32_t len = 0;
    std::uint32_t dist = 0;
};

// The longest match of a search, shortened to a nearer one when that costs
// only one byte of length.
Candidate main_match(const LzMatch* m, unsigned n) {
    if (n == 0) return {};
    Candidate c{m[n - 1].len, m[n - 1].dist};
    while (n > 1 && m[n - 2].len + 1 == c.len && much_farther(m[n - 2].dist, c.dist)) {
        --n;
        c = {m[n - 1].len, m[n - 1].dist};
    }
    if (c.len == 2 && c.dist >= 128) c = {};
    return c;
}

struct RepCandidate {
    std::uint32_t len = 0;
    unsigned index = 0;
};

RepCandidate best_rep(const RcmWriter& w, const std::uint8_t* data, std::uint32_t pos, std::uint32_t limit) {
    RepCandidate best;
    for (unsigned i = 0; i < 4; ++i) {
        const std::uint32_t d = w.rep[i];
        if (d > pos) continue;
        const std::uint32_t len = common_length(data + pos, data + pos - d, limit);
        if (len > best.len) best = {len, i};
    }
    return best;
}

}  // namespace

void parse_lazy(RcmWriter& w, MatchFinder& mf) {
    const std::uint8_t* const data = w.data;
    const std::uint32_t size = static_cast<std::uint32_t>(w.size);
    const std::uint32_t nice = mf.nice;
    std::vector<LzMatch> found(mf_max_matches);
    unsigned found_n = 0;
    bool have_found = false;  // `found` already holds the matches at w.pos

    while (w.pos < size) {
        const std::uint32_t pos = static_cast<std::uint32_t>(w.pos);
        const std::uint32_t limit = std::min(max_match, size - pos);
        if (!have_found) found_n = mf_find(mf, pos, limit, found.data());
        have_found = false;

        RepCandidate rep = best_rep(w, data, pos, limit);
        if (rep.len == max_match) {
            const std::uint32_t d = w.rep[rep.index];
            rep.len += common_length(data + pos + max_match, data + pos + max_match - d,
                                     std::min<std::uint32_t>(size - pos - max_match, rcm_max_run - max_match));
        }
        if (rep.len >= nice || (rep.len >= 2 && rep.len >= limit)) {
            rcw_rep(w, rep.index, rep.len);
            for (std::uint32_t i = 1; i < rep.len; ++i) mf_skip(mf, pos + i);
            continue;
        }
        Candidate main = main_match(found.data(), found_n);
        if (main.len == max_match) {
            // A long repeat: the length has no upper limit in this method.
            main.len += common_length(data + pos + max_match, data + pos + max_match - main.dist,
                                      std::min<std::uint32_t>(size - pos - max_match, rcm_max_run - max_match));
        }
        if (main.len >= nice) {
            rcw_match(w, main.dist, main.len);
            for (std::uint32_t i = 1; i < main.len; ++i) mf_skip(mf, pos + i);
            continue;
        }
        if (rep.len >= 2 && (rep.len + 1 >= main.len || (rep.len + 2 >= main.len && main.dist >= 512) ||
                             (rep.len + 3 >= main.len && main.dist >= 32768))) {
            rcw_rep(w, rep.index, rep.len);
            for (std::uint32_t i = 1; i < rep.len; ++i) mf_skip(mf, pos + i);
            continue;
        }
        if (main.len < 2) {
            if (w.rep[0] <= pos && data[pos] == data[pos - w.rep[0]] && !rcm::is_match_state(w.state))
                rcw_short_rep(w);
            else
                rcw_literal(w);
            continue;
        }

        // Lazy step: what does the next position offer?
        if (pos + 1 < size) {
            const std::uint32_t next_limit = std::min(max_match, size - pos - 1);
            found_n = mf_find(mf, pos + 1, next_limit, found.data());
            have_found = true;
            const Candidate next = main_match(found.data(), found_n);
            bool wait = false;
            if (next.len >= 2) {
                wait = (next.len >= main.len && next.dist < main.dist) ||
                       (next.len == main.len + 1 && !much_farther(main.dist, next.dist)) ||
                       next.len > main.len + 1 ||
                       (next.len + 1 >= main.len && main.len >= 3 && much_farther(next.dist, main.dist));
            }
            if (!wait) {
                const std::uint32_t limit1 = std::min(main.len - 1, next_limit);
                for (unsigned i = 0; i < 4 && !wait; ++i) {
                    const std::uint32_t d = w.rep[i];
                    if (d <= pos + 1 && common_length(data + pos + 1, data + pos + 1 - d, limit1) + 1 >= main.len)
                        wait = true;
                }
            }
            if (wait) {
                rcw_literal(w);
                continue;
            }
        }
        rcw_match(w, main.dist, main.len);
        const std::uint32_t from = have_found ? 2 : 1;
        for (std::uint32_t i = from; i < main.len; ++i) mf_skip(mf, pos + i);
        have_found = false;
    }
}

}  // namespace t01
