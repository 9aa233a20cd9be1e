// The encoders of methods 0x83 and 0x85: one lazy parser, two emitters.
//
// The parser weighs each candidate match by its gain, the literal bytes it
// saves less the bytes it costs in the method's own coding (a match byte,
// distance and length extension bytes; in method 0x85 a distance equal to
// one of the four recent ones costs nothing extra). It takes the best match
// at a position unless the next position offers a better one, in which case
// the byte goes out as a literal. The result is a list of rounds: a literal
// run, then the matches that follow it without literals between them.
//
// Short matches are cheap to code but slow to decode, a copy each: every
// match is charged a byte or two more than it takes, and a 2-byte match
// must be near. (Measured 2026-12 with cachegrind on 8 MiB of x86-64 code: the
// charge costs methods 0x83 and 0x85 2 to 5 % of size and saves 4 to 11 %
// of their decoding work; twice the charge saves about twice as much for
// 7 to 13 % of size.)
#include "codec/container/container_encoder.h"
#include "codec/lz/match_finder.h"
#include "format/header_number.h"

#include <algorithm>

namespace t01 {

namespace {

struct LzRound {
    std::uint32_t lit_start, lit_len;
    std::vector<LzMatch> matches;
};

// --- method 0x83 costs ---

// Extra bytes behind the match byte for distance - 1 = v: 3 bits ride in the
// nibble, each further byte carries 7.
std::uint32_t nibble_dist_extra(std::uint32_t v) {
    std::uint32_t e = 0;
    while (v >= (1u << (3 + 7 * e))) ++e;
    return e;
}

std::uint32_t nibble_match_cost(std::uint32_t len, std::uint32_t dist) {
    const std::uint32_t l = len - 1;
    return 1 + nibble_dist_extra(dist - 1) + (l <= 15 ? 0 : hdr_bytes(l));
}

// --- method 0x85 costs ---

struct Reps4 {
    std::uint32_t r[4] = {1, 2, 3, 4};
};

// The distance code for `dist` given the recent distances: k and the
// offset number it carries (if any).
struct DistCode {
    std::uint32_t k;
    bool has_off;
    std::uint64_t off;
    std::uint32_t extra;  // bytes behind the match byte for the distance
};

DistCode reservoir_dist_code(const Reps4& reps, std::uint32_t dist) {
    for (std::uint32_t i = 0; i < 4; ++i)
        if (reps.r[i] == dist) return {i, false, 0, 0};
    if (dist == 1 || dist == 2) return {dist + 5, false, 0, 0};
    const std::uint64_t k = std::uint64_t{dist} + 5;  // >= 8: extended
    DistCode best{static_cast<std::uint32_t>(k), true, (k >> 3) - 1, off_bytes((k >> 3) - 1)};
    const std::uint32_t r0 = reps.r[0];
    if (dist > r0) {
        const std::uint64_t off = dist - r0 - 1;
        if (off_bytes(off) < best.extra) best = {4, true, off, off_bytes(off)};
    } else if (dist < r0) {
        const std::uint64_t off = r0 - dist - 1;
        if (off_bytes(off) < best.extra) best = {5, true, off, off_bytes(off)};
    }
    return best;
}

std::uint32_t reservoir_len_extra(std::uint32_t len) { return len <= 16 ? 0 : off_bytes(len - 1 - 16); }

void reservoir_update(Reps4& reps, std::uint32_t k, std::uint32_t dist) {
    if (k == 0) return;
    if (k == 1) {
        std::swap(reps.r[0], reps.r[1]);
        return;
    }
    if (k == 2) {
        const std::uint32_t t = reps.r[2];
        reps.r[2] = reps.r[1];
        reps.r[1] = reps.r[0];
        reps.r[0] = t;
        return;
    }
    reps.r[3] = reps.r[2];
    reps.r[2] = reps.r[1];
    reps.r[1] = reps.r[0];
    reps.r[0] = dist;
}

// --- parser ---

// Bytes charged per match; method 0x85's matches are dearer to decode (a
// count code and often an offset number each). With 2 it decodes x86-64
// code about a tenth faster than with 1 for 8 % more size; with 3 it would
// lose its edge in size over method 0x83 (measured 2026-12, 8 MiB pieces).
constexpr int match_decode_cost[2] = {1, 2};

struct Choice {
    std::uint32_t len = 0, dist = 0;
    int gain = 0;
};

struct ParseParams {
    std::uint32_t depth, nice;
};

ParseParams params_of(int level) {
    static constexpr ParseParams table[10] = {{2, 16},  {2, 16},  {4, 24},   {8, 32},   {12, 48},
                                              {16, 64}, {32, 96}, {64, 128}, {128, 192}, {256, 273}};
    return table[std::clamp(level, 0, 9)];
}

template <bool reservoir>
Choice best_choice(const std::uint8_t* data, std::uint32_t pos, std::uint32_t limit, const LzMatch* m, unsigned n,
                   const Reps4& reps) {
    Choice best;
    auto consider = [&](std::uint32_t len, std::uint32_t dist) {
        if (len < 2 || (len == 2 && dist > 64)) return;
        const int cost = reservoir
                             ? static_cast<int>(1 + reservoir_dist_code(reps, dist).extra + reservoir_len_extra(len))
                             : static_cast<int>(nibble_match_cost(len, dist));
        const int gain = static_cast<int>(len) - cost - match_decode_cost[reservoir ? 1 : 0];
        if (gain > best.gain || (gain == best.gain && len > best.len)) best = {len, dist, gain};
    };
    for (unsigned i = 0; i < n; ++i) consider(m[i].len, m[i].dist);
    if (reservoir) {
        for (std::uint32_t r : reps.r)
            if (r <= pos) consider(common_length(data + pos, data + pos - r, limit), r);
    }
    return best;
}

template <bool reservoir>
std::vector<LzRound> lazy_parse(const std::uint8_t* data, std::uint32_t size, int level) {
    std::vector<LzRound> rounds;
    if (size == 0) return rounds;
    const ParseParams pp = params_of(level);
    MatchFinder mf;
    mf_start(mf, data, size, pp.depth, pp.nice, 0xFFFFFFFFu);
    std::vector<LzMatch> found(mf_max_matches);
    constexpr std::uint32_t max_len = 0xFFFF;  // longer runs go on as further matches

    Reps4 reps;
    std::uint32_t lit_start = 0;
    std::uint32_t pos = 0;
    unsigned found_n = 0;
    bool have_found = false;
    while (pos < size) {
        const std::uint32_t limit = std::min(max_len, size - pos);
        if (!have_found) found_n = mf_find(mf, pos, limit, found.data());
        have_found = false;
        Choice c = best_choice<reservoir>(data, pos, limit, found.data(), found_n, reps);
        if (c.gain <= 0 || pos == 0) {
            ++pos;
            continue;
        }
        if (c.len < pp.nice && pos + 1 < size) {
            const std::uint32_t limit1 = std::min(max_len, size - pos - 1);
            found_n = mf_find(mf, pos + 1, limit1, found.data());
            have_found = true;
            const Choice next = best_choice<reservoir>(data, pos + 1, limit1, found.data(), found_n, reps);
            if (next.gain > c.gain) {
                ++pos;
                continue;
            }
        }
        const std::uint32_t lits = pos - lit_start;
        if (lits != 0 || rounds.empty())
            rounds.push_back({lit_start, lits, {}});
        rounds.back().matches.push_back({c.len, c.dist});
        if (reservoir) reservoir_update(reps, reservoir_dist_code(reps, c.dist).k, c.dist);
        for (std::uint32_t i = have_found ? 2 : 1; i < c.len; ++i) mf_skip(mf, pos + i);
        have_found = false;
        pos += c.len;
        lit_start = pos;
    }
    if (lit_start < size) rounds.push_back({lit_start, size - lit_start, {}});
    return rounds;
}

// The bits of method 0x85's counts: each reservoir byte is placed in the
// output where the decoder loads it, when its first bit is needed.
struct BitWriter {
    std::vector<std::uint8_t>& out;
    std::size_t at = 0;   // the reservoir byte being filled
    unsigned used = 8;    // its bits taken (8: none open)
    void bit(std::uint32_t b) {
        if (used == 8) {
            at = out.size();
            out.push_back(0);
            used = 0;
        }
        out[at] = static_cast<std::uint8_t>(out[at] | (b << used));
        ++used;
    }
    void count(std::uint64_t n) {
        const std::uint64_t zeros = n <= 16 ? n - 1 : 16;
        for (std::uint64_t i = 0; i < zeros; ++i) bit(0);
        if (n <= 16)
            bit(1);
        else
            put_hdr(out, n - 17);
    }
};

}  // namespace

std::vector<std::uint8_t> encode_nibble_lz(const std::uint8_t* data, std::size_t size, int level) {
    std::vector<std::uint8_t> out;
    for (const LzRound& r : lazy_parse<false>(data, static_cast<std::uint32_t>(size), level)) {
        const std::size_t mcount = r.matches.empty() ? 1 : r.matches.size();  // the last run: count unused
        const std::uint32_t lit_nib = r.lit_len >= 1 && r.lit_len <= 15 ? r.lit_len : 0;
        const std::uint32_t match_nib = mcount <= 15 ? static_cast<std::uint32_t>(mcount) : 0;
        out.push_back(static_cast<std::uint8_t>(lit_nib | (match_nib << 4)));
        if (lit_nib == 0) put_hdr(out, r.lit_len);
        if (match_nib == 0) put_hdr(out, mcount);
        out.insert(out.end(), data + r.lit_start, data + r.lit_start + r.lit_len);
        for (const LzMatch& m : r.matches) {
            const std::uint32_t v = m.dist - 1;
            const std::uint32_t e = nibble_dist_extra(v);
            const std::uint32_t l = m.len - 1;
            const std::uint32_t len_nib = l <= 15 ? l : 0;
            // x = 2v + 1 spread over the nibble and e bytes of 7 bits each.
            const std::uint64_t x = (std::uint64_t{v} << 1) | 1;
            // The decoder shifts by 7 and ORs in 8 bits, so each byte's bit 0
            // overlaps the next one's bit 7: only the last byte (and, without
            // further bytes, the nibble) keeps its bit 0, the end mark.
            out.push_back(static_cast<std::uint8_t>((len_nib << 4) | ((x >> (7 * e)) & (e ? 0x0E : 0x0F))));
            for (std::uint32_t i = e; i-- > 0;)
                out.push_back(static_cast<std::uint8_t>((x >> (7 * i)) & (i ? 0xFE : 0xFF)));
            if (len_nib == 0) put_hdr(out, l);
        }
    }
    return out;
}

std::vector<std::uint8_t> encode_reservoir_lz(const std::uint8_t* data, std::size_t size, int level) {
    std::vector<std::uint8_t> out;
    BitWriter bits{out};
    Reps4 reps;
    for (const LzRound& r : lazy_parse<true>(data, static_cast<std::uint32_t>(size), level)) {
        bits.count(r.lit_len);
        out.insert(out.end(), data + r.lit_start, data + r.lit_start + r.lit_len);
        if (r.matches.empty()) break;  // the output is full
        bits.count(r.matches.size());
        for (const LzMatch& m : r.matches) {
            const DistCode dc = reservoir_dist_code(reps, m.dist);
            const std::uint32_t l = m.len - 1;
            const std::uint32_t len_nib = l <= 15 ? l : 0;
            if (dc.k >= 8) {
                // x = (k << 1) with bit 0 clear; its low nibble in c, the
                // rest as the offset number (x >> 4) - 1.
                out.push_back(static_cast<std::uint8_t>((len_nib << 4) | ((dc.k << 1) & 0x0E)));
                put_off(out, dc.off);
            } else {
                out.push_back(static_cast<std::uint8_t>((len_nib << 4) | (dc.k << 1) | 1));
                if (dc.has_off) put_off(out, dc.off);
            }
            if (len_nib == 0) put_off(out, l - 16);
            reservoir_update(reps, dc.k, m.dist);
        }
    }
    return out;
}

}  // namespace t01
