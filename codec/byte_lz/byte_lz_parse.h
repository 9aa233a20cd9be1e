// The parse of the encoders of methods 0x83 and 0x85, written once for
// the emitters of both (nibble_lz_encoder.cpp, reservoir_lz_encoder.cpp).
//
// Level 1 parses greedily with one probe of a small hash table per
// position, like the fastest byte-oriented coders: a match found is
// stretched backwards over the pending literals and forwards as far as it
// goes, and a long run without matches makes the scan step wider, so that
// incompressible stretches pass quickly. Levels 2 to 9 parse lazily over
// hash chains (chain_finder.h): a match is taken unless the next position
// offers a better one, in which case the byte goes out as a literal; the
// levels differ in the window, the chain depth and the length that ends a
// search. Every part of it costs the same per input byte whatever the
// input's size, so the encoders are linear in their input.
//
// Both parsers weigh a candidate by its gain, the literal bytes it saves
// less the bytes it costs in the method's own coding (a match byte and
// distance and length extension bytes; in method 0x85 a distance equal to
// one of the four recent ones costs nothing extra).
//
// Short matches are cheap to code but slow to decode, a copy each: every
// match is charged a byte or two more than it takes. (Measured 2026-12 with
// cachegrind on 8 MiB of x86-64 code: the charge costs methods 0x83 and
// 0x85 2 to 5 % of size and saves 4 to 11 % of their decoding work; twice
// the charge saves about twice as much for 7 to 13 % of size.)
//
// The parsers hand each match with the literals before it to an emitter,
// which gathers a round (a literal run and the matches that follow it
// without literals between them) and writes it once the next literal run
// begins: a round's counts come before its bytes. What an emitter has:
//   out                  the ByteSink it writes to;
//   cost(len, dist)      the bytes a match costs in the method's coding;
//   decode_charge        the bytes each match is charged besides;
//   most_cost            the most any match of at most max_match_len bytes
//                        costs (above it and the charge, every match gains);
//   rep(i), rep_count    the recent distances the method codes cheaply;
//   add(start, pos, len, dist)  a match at pos with the literals
//                        [start, pos) before it;
//   lit_start, lit_len, matches, flush()  the round being gathered, and
//                        how it is written.
#pragma once

#include "codec/lz/chain_finder.h"
#include "format/byte_order.h"
#include "format/header_number.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace t01::byte_lz {

// A match longer than this goes on as a further match: it keeps every
// length number short, and a search compares at most this far.
inline constexpr std::uint32_t max_match_len = 0xFFFF;
// The shortest match the parsers look for (the hashes cover 4 bytes).
inline constexpr std::uint32_t min_match_len = 4;

// The most bytes a match takes: its byte, and a distance and a length
// number of a 32-bit value each.
inline constexpr std::size_t match_max_bytes = 1 + 2 * number_max_bytes<std::uint32_t>;

// The output: the vector is grown ahead of each round by at most what the
// round can take (and a stripe's spill, for the short literal runs that
// go out in one stripe), so that the bytes themselves go out through a
// plain pointer (a push_back per byte costs a tenth of level 1's time).
struct ByteSink {
    std::vector<std::uint8_t>& v;
    std::size_t used;

    std::uint8_t* room(std::size_t n) {
        if (v.size() - used < n) v.resize(std::max(v.size() + v.size() / 2, used + n));
        return v.data() + used;
    }
    void advance_to(const std::uint8_t* p) { used = static_cast<std::size_t>(p - v.data()); }
    const std::uint8_t* end() const { return v.data() + v.size(); }
    void done() { v.resize(used); }
};

// A round's literals [start, pos) (none: the match joins the round being
// gathered); the round gathered so far goes out first.
template <class Emitter>
void open_round(Emitter& e, std::uint32_t start, std::uint32_t pos) {
    if (pos == start) return;
    if (!e.matches.empty()) e.flush();
    e.lit_start = start;
    e.lit_len = pos - start;
}

// The literals [start, end) that end the data (size >= 1: a round is
// always pending here, which may end in a match).
template <class Emitter>
void finish_rounds(Emitter& e, std::uint32_t start, std::uint32_t end) {
    open_round(e, start, end);
    e.flush();
}

template <class Emitter>
int gain_of(const Emitter& e, std::uint32_t len, std::uint32_t dist) {
    return static_cast<int>(len) - e.cost(len, dist) - Emitter::decode_charge;
}

// Level 1: one probe per position into a table of the last position of each
// 4-byte hash, no further than `fast_window` back. The table's 32 KiB stay
// in the nearest cache: with 128 KiB the probes waited on the next one,
// and level 1 ran 10 to 20 % slower for 2 to 3 % less size (measured
// 2026-12 on the benchmark's 8 MiB pieces).
inline constexpr unsigned fast_hash_bits = 13;
inline constexpr std::uint32_t fast_window = 1u << 16;
// After 2^fast_skip_shift positions without a match the step grows by one.
inline constexpr unsigned fast_skip_shift = 4;

template <class Emitter>
void fast_parse(const std::uint8_t* data, std::uint32_t size, Emitter& e) {
    std::vector<std::uint32_t> table(std::size_t{1} << fast_hash_bits, 0);
    std::uint32_t anchor = 0;  // the first byte not yet coded
    std::uint32_t pos = 1;
    std::uint32_t misses = 0;
    while (size >= min_match_len && pos <= size - min_match_len) {
        const std::uint32_t word = load_le32(data + pos);
        // Method 0x85's last distance is not probed here: a match the table
        // finds at that distance still gets its cheap code, and the probe
        // cost 7 to 20 % of level 1's speed for 0.3 to 1.8 % of size
        // (measured 2026-12 on the benchmark's 8 MiB pieces).
        std::uint32_t dist = 0;
        const std::uint32_t h = hash4(data + pos, fast_hash_bits);
        const std::uint32_t cand = table[h];
        table[h] = pos;
        if (cand < pos && pos - cand < fast_window && load_le32(data + cand) == word) dist = pos - cand;
        if (dist != 0) {
            std::uint32_t start = pos;
            while (start > anchor && start > dist && pos - start < max_match_len - min_match_len &&
                   data[start - 1] == data[start - 1 - dist])
                --start;
            const std::uint32_t back = pos - start;
            const std::uint32_t forward = std::min(max_match_len - back, size - pos) - min_match_len;
            const std::uint8_t* const ahead = data + pos + min_match_len;
            const std::uint32_t len = back + min_match_len + common_length(ahead, ahead - dist, forward);
            if (len > Emitter::most_cost + Emitter::decode_charge || gain_of(e, len, dist) > 0) {
                e.add(anchor, start, len, dist);
                pos = start + len;
                anchor = pos;
                misses = 0;
                // The position just before the match's end keeps the table
                // fresh at no more than one insert per match.
                if (pos <= size - min_match_len) table[hash4(data + pos - 2, fast_hash_bits)] = pos - 2;
                continue;
            }
        }
        ++misses;
        pos += 1 + (misses >> fast_skip_shift);
    }
    finish_rounds(e, anchor, size);
}

struct ChainParams {
    unsigned window_bits, hash_bits;
    std::uint32_t depth, nice;
    std::uint32_t lazy;  // a match this long is taken without looking one byte further
};

// Levels 2..9. The window decides the size, the chain tables' footprint
// (4 bytes per window byte, and the hash heads) the speed: at the
// default level a window of 2^17 cost 7 to 20 % of size against 2^18, and
// 2^19 made it a quarter slower for 1 to 7 % less. Windows stay at 1 MiB
// at most, a small part of the inputs, so that an 8 MiB input is searched
// like its 4 MiB halves (with 2 MiB, level 9 took 1.15 to 1.4 times as
// long on 8 MiB as on the halves, against 0.8 to 1.17 with 1 MiB, the
// machine busy). (Measured 2026-12 on the benchmark's 8 MiB pieces: level
// 6, the default, packs about 8 % tighter than lz4 -9 at about its speed;
// level 9 looks 32 times further for another 5 to 12 %.)
inline constexpr ChainParams chain_params[8] = {
    {16, 15, 2, 16, 8},     {17, 16, 4, 24, 16},    {18, 17, 4, 32, 16},     {18, 17, 6, 32, 24},
    {18, 17, 8, 48, 32},    {19, 18, 32, 96, 96},   {20, 18, 96, 192, 192},  {20, 19, 256, 512, 512},
};

struct Choice {
    std::uint32_t len = 0, dist = 0;
    int gain = 0;
};

template <class Emitter>
Choice best_choice(const Emitter& e, const std::uint8_t* data, std::uint32_t pos, std::uint32_t limit,
                   const LzMatch* m, std::uint32_t n) {
    Choice best;
    auto consider = [&](std::uint32_t len, std::uint32_t dist) {
        const int gain = gain_of(e, len, dist);
        if (gain > best.gain || (gain == best.gain && len > best.len)) best = {len, dist, gain};
    };
    for (std::uint32_t i = 0; i < n; ++i) consider(m[i].len, m[i].dist);
    for (int i = 0; i < Emitter::rep_count; ++i) {
        const std::uint32_t r = e.rep(i);
        if (r <= pos) {
            const std::uint32_t len = common_length(data + pos, data + pos - r, limit);
            if (len >= 2) consider(len, r);
        }
    }
    return best;
}

template <class Emitter>
void chain_parse(const std::uint8_t* data, std::uint32_t size, int level, Emitter& e) {
    const ChainParams& cp = chain_params[std::clamp(level, 2, 9) - 2];
    ChainFinder f;
    cf_start(f, data, cp.window_bits, cp.hash_bits, cp.depth, cp.nice);
    std::vector<LzMatch> found(f.depth);
    std::vector<LzMatch> next_found(f.depth);
    std::uint32_t anchor = 0;
    std::uint32_t pos = 0;
    std::uint32_t found_n = 0;
    bool have_found = false;  // `found` holds the search at pos already
    // Positions with fewer than 4 bytes behind them are neither searched
    // nor inserted.
    const std::uint32_t last = size >= min_match_len ? size - min_match_len : 0;
    while (size >= min_match_len && pos <= last) {
        const std::uint32_t limit = std::min(max_match_len, size - pos);
        if (!have_found) found_n = cf_find(f, pos, limit, found.data());
        have_found = false;
        const Choice c = best_choice(e, data, pos, limit, found.data(), found_n);
        if (c.gain <= 0) {
            ++pos;
            continue;
        }
        if (c.len < cp.lazy && pos + 1 <= last) {
            const std::uint32_t limit1 = std::min(max_match_len, size - pos - 1);
            const std::uint32_t n1 = cf_find(f, pos + 1, limit1, next_found.data());
            have_found = true;
            const Choice next = best_choice(e, data, pos + 1, limit1, next_found.data(), n1);
            if (next.gain > c.gain) {
                std::swap(found, next_found);
                found_n = n1;
                ++pos;
                continue;
            }
        }
        e.add(anchor, pos, c.len, c.dist);
        const std::uint32_t end = pos + c.len;
        for (std::uint32_t i = pos + (have_found ? 2 : 1); i < end && i <= last; ++i) cf_insert(f, i);
        have_found = false;
        pos = end;
        anchor = pos;
    }
    finish_rounds(e, anchor, size);
}

// The method data of data[0..size) (size >= 1) through the emitter `e`,
// whose sink starts with room for about the whole input and ends as long
// as what was written.
template <class Emitter>
void parse(const std::uint8_t* data, std::size_t size, int level, Emitter& e) {
    e.out.room(size + size / 32 + 64);
    if (level <= 1)
        fast_parse(data, static_cast<std::uint32_t>(size), e);
    else
        chain_parse(data, static_cast<std::uint32_t>(size), level, e);
    e.out.done();
}

}  // namespace t01::byte_lz
