#include "codec/lz/chain_finder.h"

namespace t01 {

void cf_start(ChainFinder& f, const std::uint8_t* data, unsigned window_bits, unsigned hash_bits,
              std::uint32_t depth, std::uint32_t nice) {
    f.data = data;
    f.window = std::uint32_t{1} << window_bits;
    f.hash_bits = hash_bits;
    f.depth = depth < cf_max_depth ? depth : cf_max_depth;
    f.nice = nice;
    f.head.assign(std::size_t{1} << hash_bits, 0);
    f.link.assign(f.window, 0);
}

std::uint32_t cf_find(ChainFinder& f, std::uint32_t pos, std::uint32_t max_len, LzMatch* out) {
    // Locals: the stores into `out` could otherwise alias the finder's
    // fields, and the walk would load them again at every step.
    const std::uint8_t* const cur = f.data + pos;
    const std::uint32_t window = f.window;
    const std::uint32_t mask = window - 1;
    const std::uint32_t nice = f.nice;
    std::uint32_t* const link = f.link.data();
    const std::uint32_t h = hash4(cur, f.hash_bits);
    std::uint32_t cand = f.head[h];
    link[pos & mask] = cand;
    f.head[h] = pos + window;

    // The 4 bytes that end at `best` must agree for a longer match: a cheap
    // look before each whole comparison (best < max_len, so cur[best] is
    // inside the data).
    std::uint32_t best = 3;
    std::uint32_t n = 0;
    for (std::uint32_t steps = f.depth; steps != 0; --steps) {
        const std::uint32_t dist = pos + window - cand;
        if (dist >= window) break;
        const std::uint8_t* const m = cur - dist;
        if (load_le32(m + best - 3) == load_le32(cur + best - 3)) {
            const std::uint32_t len = common_length(cur, m, max_len);
            if (len > best) {
                best = len;
                out[n++] = {len, dist};
                if (len >= nice || len == max_len) break;
            }
        }
        cand = link[(pos - dist) & mask];
    }
    return n;
}

}  // namespace t01
