/*
 * Looks for earlier copies of the bytes at a position: first at the latest position with the same
 * 2 bytes, then at older ones whose 3-byte hash is equal. A search reads the tables before it
 * enters its own position, so it cannot find itself. mf_start sizes and empties the tables, so it
 * has to run before a search or skip.
 */
#include "codec/lz/match_finder.h"

#include <algorithm>

namespace t01 {

namespace {

void insert(MatchFinder& mf, std::uint32_t pos) {
    const std::uint32_t avail = mf.size - pos;
    if (avail >= 3) {
        const std::uint32_t h = hash3(mf.data + pos, mf_hash_bits);
        // The old head is saved before it is replaced: when position 9 follows 4, prev[9] becomes
        // 5 and the head 10.
        mf.prev[pos] = mf.head3[h];
        mf.head3[h] = pos + 1;
    }
    if (avail >= 2) mf.head2[key2(mf.data + pos)] = pos + 1;
    mf.next = pos + 1;
}

}  // namespace

void mf_start(MatchFinder& mf, const std::uint8_t* data, std::uint32_t size, std::uint32_t depth,
              std::uint32_t nice, std::uint32_t window) {
    mf.data = data;
    mf.size = size;
    mf.next = 0;
    mf.depth = depth;
    mf.nice = nice;
    mf.window = window;
    mf.head3.assign(std::size_t{1} << mf_hash_bits, 0);
    mf.head2.assign(65536, 0);
    mf.prev.assign(size, 0);
}

unsigned mf_find(MatchFinder& mf, std::uint32_t pos, std::uint32_t max_len, LzMatch* out) {
    const std::uint8_t* const cur = mf.data + pos;
    const std::uint32_t avail = mf.size - pos;
    if (max_len > avail) max_len = avail;
    unsigned n = 0;
    if (max_len < 2) {
        insert(mf, pos);
        return 0;
    }
    std::uint32_t best = 1;
    if (const std::uint32_t c = mf.head2[key2(cur)]; c != 0 && pos - (c - 1) <= mf.window) {
        const std::uint32_t len = common_length(cur, mf.data + c - 1, max_len);
        best = len;
        out[n++] = {len, pos - (c - 1)};
    }
    if (max_len >= 3 && best < max_len && best < mf.nice) {
        std::uint32_t cand = mf.head3[hash3(cur, mf_hash_bits)];
        for (std::uint32_t steps = mf.depth; cand != 0 && steps != 0; --steps) {
            const std::uint32_t cpos = cand - 1;
            const std::uint32_t dist = pos - cpos;
            // Links lead only to older positions, so distances grow along the chain and the rest
            // would be too far as well.
            if (dist > mf.window) break;
            const std::uint8_t* const m = mf.data + cpos;
            // A match longer than best must agree at index best, so one byte can rule a candidate
            // out; best < max_len keeps the read inside the data.
            if (m[best] == cur[best]) {
                const std::uint32_t len = common_length(cur, m, max_len);
                if (len > best) {
                    best = len;
                    if (n != 0 && out[n - 1].dist == dist) --n;
                    if (n < mf_max_matches) out[n++] = {len, dist};
                    if (len >= mf.nice || len == max_len) break;
                }
            }
            cand = mf.prev[cpos];
        }
    }
    insert(mf, pos);
    return n;
}

void mf_skip(MatchFinder& mf, std::uint32_t pos) { insert(mf, pos); }

}  // namespace t01
