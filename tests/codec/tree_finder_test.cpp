// The binary-tree match finder of the optimal parser, against a search of
// every earlier position: what it answers matches the data, is at most
// nice bytes long and strictly longer with each answer, and (with a depth
// that never cuts a walk short) its longest answer is the longest match
// there is, also after positions that were only inserted.
#include "codec/lz/tree_finder.h"
#include "tests/support/container_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using namespace t01test;

namespace {

// Data of a few kinds: a small alphabet (many short matches and ties),
// runs (every position matches its neighbours far beyond nice), and
// records repeated with one byte changed.
bytes finder_data(int kind, std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
        switch (kind) {
        case 0: b[i] = static_cast<std::uint8_t>('a' + rng() % 3); break;
        case 1: b[i] = static_cast<std::uint8_t>(i % 700 < 500 ? 0 : rng() % 4); break;
        default: b[i] = i < 40 || rng() % 37 == 0 ? static_cast<std::uint8_t>(rng()) : b[i - 40]; break;
        }
    }
    return b;
}

std::uint32_t longest_match(const bytes& d, std::uint32_t pos, std::uint32_t max_len) {
    std::uint32_t best = 0;
    for (std::uint32_t c = 0; c < pos; ++c) {
        std::uint32_t l = 0;
        while (l < max_len && d[c + l] == d[pos + l]) ++l;
        best = std::max(best, l);
    }
    return best;
}

TEST(TreeFinder, AnswersAgreeWithASearchOfEveryEarlierPosition) {
    for (int kind = 0; kind < 3; ++kind) {
        for (std::uint32_t nice : {4u, 17u, 64u, 273u}) {
            const bytes d = finder_data(kind, 3000, 7 + static_cast<std::uint32_t>(kind));
            const std::uint32_t size = static_cast<std::uint32_t>(d.size());
            t01::TreeFinder tf;
            ASSERT_TRUE(t01::tf_start(tf, d.data(), size, 1u << 30, nice));
            std::vector<t01::LzMatch> out(t01::mf_max_matches);
            for (std::uint32_t pos = 0; pos < size; ++pos) {
                const std::string where =
                    "kind " + std::to_string(kind) + " nice " + std::to_string(nice) + " pos " + std::to_string(pos);
                // Every third position only inserted, as inside a long match.
                if (pos % 3 == 1) {
                    t01::tf_skip(tf, pos);
                    continue;
                }
                const unsigned n = t01::tf_find(tf, pos, out.data());
                const std::uint32_t max_len = std::min(nice, size - pos);
                for (unsigned i = 0; i < n; ++i) {
                    const t01::LzMatch m = out[i];
                    ASSERT_GE(m.dist, 1u) << where;
                    ASSERT_LE(m.dist, pos) << where;
                    ASSERT_LE(m.len, max_len) << where;
                    if (i > 0) {
                        ASSERT_GT(m.len, out[i - 1].len) << where;
                    }
                    ASSERT_TRUE(std::equal(d.data() + pos, d.data() + pos + m.len, d.data() + (pos - m.dist)))
                        << where;
                }
                const std::uint32_t want = longest_match(d, pos, max_len);
                const std::uint32_t got = n ? out[n - 1].len : 0;
                // Matches of 4 bytes and more are all in the trees; shorter
                // ones come from a table of the last position of each
                // 2-byte prefix and each 3-byte hash, which a collision of
                // the hash may have taken, leaving the 2-byte prefix's.
                if (want >= 4)
                    ASSERT_EQ(got, want) << where;
                else if (want >= 2)
                    ASSERT_GE(got, 2u) << where;
                else
                    ASSERT_EQ(n, 0u) << where;
            }
        }
    }
}

}  // namespace
