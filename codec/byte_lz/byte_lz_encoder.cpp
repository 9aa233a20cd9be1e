// The encoders of methods 0x83 and 0x85: two parsers, two emitters.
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
// begins: a round's counts come before its bytes.
#include "codec/byte_lz/chain_finder.h"
#include "codec/container/container_encoder.h"
#include "codec/lz/lz_copy.h"
#include "format/header_number.h"

#include <algorithm>
#include <cstring>

namespace t01 {

namespace {

// A match longer than this goes on as a further match: it keeps every
// length number short, and a search compares at most this far.
constexpr std::uint32_t max_match_len = 0xFFFF;
// The shortest match the parsers look for (the hashes cover 4 bytes).
constexpr std::uint32_t min_match_len = 4;

// The output: the vector is grown ahead of each round by at most what the
// round can take (and a stripe's spill, for the short literal runs that
// go out in one stripe), so that the bytes themselves go out through a
// plain pointer (a push_back per byte cost a tenth of level 1's time).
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

// The most bytes a header or offset number of a 32-bit value takes.
constexpr std::size_t number_max_bytes = 5;

// Bytes of the offset number of a 32-bit v, without the general loop: the
// parsers ask it for every candidate (spans 128, 16384, 2^21, 2^28).
constexpr std::uint32_t off_bytes32(std::uint32_t v) {
    return v < 128u ? 1 : v < 16512u ? 2 : v < 2113664u ? 3 : v < 270549120u ? 4 : 5;
}

// The shortest header number of v.
std::uint8_t* put_hdr_at(std::uint8_t* p, std::uint32_t v) {
    std::uint8_t tmp[number_max_bytes];
    int n = 0;
    tmp[n++] = static_cast<std::uint8_t>(((v & 0x7F) << 1) | 1);
    for (v >>= 7; v != 0; v >>= 7) tmp[n++] = static_cast<std::uint8_t>((v & 0x7F) << 1);
    while (n > 0) *p++ = tmp[--n];
    return p;
}

// The offset number of v: the span of each further byte taken off first,
// what is left is an ordinary header number of that many bytes.
std::uint8_t* put_off_at(std::uint8_t* p, std::uint32_t v) {
    if (v < 128u) {
        *p++ = static_cast<std::uint8_t>(v << 1 | 1);
        return p;
    }
    const std::uint32_t n = off_bytes32(v);
    std::uint32_t span = 128;
    for (std::uint32_t i = 1; i < n; ++i) {
        v -= span;
        span <<= 7;
    }
    for (std::uint32_t i = n; i-- > 0;)
        *p++ = static_cast<std::uint8_t>(((v >> (7 * i)) & 0x7F) << 1 | (i == 0 ? 1 : 0));
    return p;
}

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

// --- method 0x83 ---

// Extra bytes behind the match byte for distance - 1 = v: 3 bits ride in the
// nibble, each further byte carries 7.
constexpr std::uint32_t nibble_dist_extra(std::uint32_t v) {
    return v < (1u << 3) ? 0 : v < (1u << 10) ? 1 : v < (1u << 17) ? 2 : v < (1u << 24) ? 3 : 4;
}

struct NibbleMatch {
    std::uint32_t len, dist;
};

struct NibbleEmitter {
    // Bytes charged per match for its decoding (see the top of the file).
    static constexpr int decode_charge = 1;
    // The most a match of at most max_match_len bytes costs (a length
    // number below 2^21 takes 3 bytes): above this and the charge every
    // match gains.
    static constexpr std::uint32_t most_cost = 1 + nibble_dist_extra(0xFFFFFFFFu) + 3;
    static_assert(max_match_len - 1 < (1u << 21));

    const std::uint8_t* data;
    const std::uint8_t* data_end;
    ByteSink out;
    std::uint32_t lit_start = 0, lit_len = 0;
    std::vector<NibbleMatch> matches;  // of the round being gathered

    int cost(std::uint32_t len, std::uint32_t dist) const {
        const std::uint32_t l = len - 1;
        return static_cast<int>(1 + nibble_dist_extra(dist - 1) + (l <= 15 ? 0 : hdr_bytes(l)));
    }

    void flush() {
        // The last round may end in literals: its match count is not read.
        const std::size_t mcount = matches.empty() ? 1 : matches.size();
        std::uint8_t* p =
            out.room(1 + 2 * number_max_bytes + lit_len + wide_room + matches.size() * (1 + 2 * number_max_bytes));
        const std::uint32_t lit_nib = lit_len >= 1 && lit_len <= 15 ? lit_len : 0;
        const std::uint32_t match_nib = mcount <= 15 ? static_cast<std::uint32_t>(mcount) : 0;
        *p++ = static_cast<std::uint8_t>(lit_nib | (match_nib << 4));
        if (lit_nib == 0) p = put_hdr_at(p, lit_len);
        if (match_nib == 0) p = put_hdr_at(p, static_cast<std::uint32_t>(mcount));
        copy_literals(p, data + lit_start, lit_len, out.end(), data_end);
        p += lit_len;
        for (const NibbleMatch& m : matches) {
            const std::uint32_t v = m.dist - 1;
            const std::uint32_t e = nibble_dist_extra(v);
            const std::uint32_t l = m.len - 1;
            const std::uint32_t len_nib = l <= 15 ? l : 0;
            // x = 2v + 1 spread over the nibble and e bytes of 7 bits each
            // (distances are at most 2^23: x fits 32 bits, as shifts that
            // the 32-bit build does in one instruction).
            const std::uint32_t x = (v << 1) | 1;
            // The decoder shifts by 7 and ORs in 8 bits, so each byte's bit 0
            // overlaps the next one's bit 7: only the last byte (and, without
            // further bytes, the nibble) keeps its bit 0, the end mark.
            *p++ = static_cast<std::uint8_t>((len_nib << 4) | ((x >> (7 * e)) & (e ? 0x0E : 0x0F)));
            for (std::uint32_t i = e; i-- > 0;) *p++ = static_cast<std::uint8_t>((x >> (7 * i)) & (i ? 0xFE : 0xFF));
            if (len_nib == 0) p = put_hdr_at(p, l);
        }
        out.advance_to(p);
        matches.clear();
    }

    // A match at `pos` with the literals [start, pos) before it.
    void add(std::uint32_t start, std::uint32_t pos, std::uint32_t len, std::uint32_t dist) {
        open_round(*this, start, pos);
        matches.push_back({len, dist});
    }

    // No recent distances in this method.
    std::uint32_t rep(int) const { return 0; }
    static constexpr int rep_count = 0;
};

// --- method 0x85 ---

// The distance code for `dist` given the recent distances: k and the
// offset number it carries (if any).
struct DistCode {
    std::uint32_t k;
    bool has_off;
    std::uint32_t off;
    std::uint32_t extra;  // bytes behind the match byte for the distance
};

struct ReservoirMatch {
    std::uint32_t len;
    DistCode code;
};

// The bits of method 0x85's counts: each reservoir byte is placed in the
// output where the decoder loads it, when its first bit is needed. Runs in
// room the round has taken.
struct BitWriter {
    std::uint8_t* byte = nullptr;  // the reservoir byte being filled
    unsigned used = 8;             // its bits taken (8: none open)

    std::uint8_t* bit(std::uint8_t* p, std::uint32_t b) {
        if (used == 8) {
            byte = p++;
            *byte = 0;
            used = 0;
        }
        *byte = static_cast<std::uint8_t>(*byte | (b << used));
        ++used;
        return p;
    }
    std::uint8_t* count(std::uint8_t* p, std::uint32_t n) {
        // The zeros a byte at a time (bytes are opened cleared).
        for (std::uint32_t zeros = n <= 16 ? n - 1 : 16; zeros != 0;) {
            if (used == 8) {
                byte = p++;
                *byte = 0;
                used = 0;
            }
            const std::uint32_t take = std::min(zeros, 8 - used);
            used += take;
            zeros -= take;
        }
        return n <= 16 ? bit(p, 1) : put_hdr_at(p, n - 17);
    }
};

// The most bytes a count takes: 17 bits over three reservoir bytes and a
// header number.
constexpr std::size_t count_max_bytes = 3 + number_max_bytes;

struct ReservoirEmitter {
    // Method 0x85's matches are dearer to decode (a count code and often an
    // offset number each). With 2 it decodes x86-64 code about a tenth
    // faster than with 1 for 8 % more size; with 3 it would lose its edge
    // in size over method 0x83 (measured 2026-12, 8 MiB pieces).
    static constexpr int decode_charge = 2;
    static constexpr std::uint32_t most_cost = 1 + off_bytes32(0xFFFFFFFFu) + off_bytes32(max_match_len - 17);

    const std::uint8_t* data;
    const std::uint8_t* data_end;
    ByteSink out;
    BitWriter bits;
    std::size_t bits_at = 0;  // where bits.byte lies, across growth of the vector
    std::uint32_t reps[4] = {1, 2, 3, 4};
    std::uint32_t lit_start = 0, lit_len = 0;
    std::vector<ReservoirMatch> matches;  // of the round being gathered

    DistCode code_of(std::uint32_t dist) const {
        for (std::uint32_t i = 0; i < 4; ++i)
            if (reps[i] == dist) return {i, false, 0, 0};
        if (dist == 1 || dist == 2) return {dist + 5, false, 0, 0};
        // dist <= 2^23, so k and every offset below fit 32 bits.
        const std::uint32_t k = dist + 5;  // >= 8: extended
        DistCode best{k, true, (k >> 3) - 1, off_bytes32((k >> 3) - 1)};
        const std::uint32_t r0 = reps[0];
        if (dist > r0) {
            const std::uint32_t off = dist - r0 - 1;
            if (off_bytes32(off) < best.extra) best = {4, true, off, off_bytes32(off)};
        } else if (dist < r0) {
            const std::uint32_t off = r0 - dist - 1;
            if (off_bytes32(off) < best.extra) best = {5, true, off, off_bytes32(off)};
        }
        return best;
    }

    int cost(std::uint32_t len, std::uint32_t dist) const {
        return static_cast<int>(1 + code_of(dist).extra + (len <= 16 ? 0 : off_bytes32(len - 17)));
    }

    void update(std::uint32_t k, std::uint32_t dist) {
        if (k == 0) return;
        if (k == 1) {
            std::swap(reps[0], reps[1]);
            return;
        }
        if (k == 2) {
            const std::uint32_t t = reps[2];
            reps[2] = reps[1];
            reps[1] = reps[0];
            reps[0] = t;
            return;
        }
        reps[3] = reps[2];
        reps[2] = reps[1];
        reps[1] = reps[0];
        reps[0] = dist;
    }

    void flush() {
        std::uint8_t* p =
            out.room(2 * count_max_bytes + lit_len + wide_room + matches.size() * (1 + 2 * number_max_bytes));
        // The reservoir byte may lie in what the vector held before: point
        // into its new storage.
        if (bits.used != 8) bits.byte = out.v.data() + bits_at;
        p = bits.count(p, lit_len);
        copy_literals(p, data + lit_start, lit_len, out.end(), data_end);
        p += lit_len;
        if (!matches.empty()) {  // else the output is full
            p = bits.count(p, static_cast<std::uint32_t>(matches.size()));
            for (const ReservoirMatch& m : matches) {
                const DistCode& dc = m.code;
                const std::uint32_t l = m.len - 1;
                const std::uint32_t len_nib = l <= 15 ? l : 0;
                if (dc.k >= 8) {
                    // x = (k << 1) with bit 0 clear; its low nibble in c, the
                    // rest as the offset number (x >> 4) - 1.
                    *p++ = static_cast<std::uint8_t>((len_nib << 4) | ((dc.k << 1) & 0x0E));
                    p = put_off_at(p, dc.off);
                } else {
                    *p++ = static_cast<std::uint8_t>((len_nib << 4) | (dc.k << 1) | 1);
                    if (dc.has_off) p = put_off_at(p, dc.off);
                }
                if (len_nib == 0) p = put_off_at(p, l - 16);
            }
        }
        if (bits.used != 8) bits_at = static_cast<std::size_t>(bits.byte - out.v.data());
        out.advance_to(p);
        matches.clear();
    }

    void add(std::uint32_t start, std::uint32_t pos, std::uint32_t len, std::uint32_t dist) {
        open_round(*this, start, pos);
        const DistCode dc = code_of(dist);
        matches.push_back({len, dc});
        update(dc.k, dist);
    }

    std::uint32_t rep(int i) const { return reps[i]; }
    static constexpr int rep_count = 4;
};

// --- parsers ---

template <class Emitter>
int gain_of(const Emitter& e, std::uint32_t len, std::uint32_t dist) {
    return static_cast<int>(len) - e.cost(len, dist) - Emitter::decode_charge;
}

// Level 1: one probe per position into a table of the last position of each
// 4-byte hash, no further than `fast_window` back. The table's 32 KiB stay
// in the nearest cache: with 128 KiB the probes waited on the next one,
// and level 1 ran 10 to 20 % slower for 2 to 3 % less size (measured
// 2026-12 on the benchmark's 8 MiB pieces).
constexpr unsigned fast_hash_bits = 13;
constexpr std::uint32_t fast_window = 1u << 16;
// After 2^fast_skip_shift positions without a match the step grows by one.
constexpr unsigned fast_skip_shift = 4;

template <class Emitter>
void fast_parse(const std::uint8_t* data, std::uint32_t size, Emitter& e) {
    std::vector<std::uint32_t> table(std::size_t{1} << fast_hash_bits, 0);
    std::uint32_t anchor = 0;  // the first byte not yet coded
    std::uint32_t pos = 1;
    std::uint32_t misses = 0;
    while (size >= min_match_len && pos <= size - min_match_len) {
        const std::uint32_t word = load_u32(data + pos);
        // Method 0x85's last distance is not probed here: a match the table
        // finds at that distance still gets its cheap code, and the probe
        // cost 7 to 20 % of level 1's speed for 0.3 to 1.8 % of size
        // (measured 2026-12 on the benchmark's 8 MiB pieces).
        std::uint32_t dist = 0;
        const std::uint32_t h = hash4(data + pos, fast_hash_bits);
        const std::uint32_t cand = table[h];
        table[h] = pos;
        if (cand < pos && pos - cand < fast_window && load_u32(data + cand) == word) dist = pos - cand;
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
constexpr ChainParams chain_params[8] = {
    {16, 15, 2, 16, 8},     {17, 16, 4, 24, 16},    {18, 17, 4, 32, 16},     {18, 17, 6, 32, 24},
    {18, 17, 8, 48, 32},    {19, 18, 32, 96, 96},   {20, 18, 96, 192, 192},  {20, 19, 256, 512, 512},
};

struct Choice {
    std::uint32_t len = 0, dist = 0;
    int gain = 0;
};

template <class Emitter>
Choice best_choice(const Emitter& e, const std::uint8_t* data, std::uint32_t pos, std::uint32_t limit,
                   const ByteLzMatch* m, std::uint32_t n) {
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
    std::vector<ByteLzMatch> found(f.depth);
    std::vector<ByteLzMatch> next_found(f.depth);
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

template <class Emitter>
void parse(const std::uint8_t* data, std::size_t size, int level, Emitter& e) {
    if (level <= 1)
        fast_parse(data, static_cast<std::uint32_t>(size), e);
    else
        chain_parse(data, static_cast<std::uint32_t>(size), level, e);
}

}  // namespace

void encode_nibble_lz(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t size, int level) {
    if (size == 0) return;
    NibbleEmitter e{data, data + size, ByteSink{out, out.size()}, 0, 0, {}};
    e.out.room(size + size / 32 + 64);
    parse(data, size, level, e);
    e.out.done();
}

void encode_reservoir_lz(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t size, int level) {
    if (size == 0) return;
    ReservoirEmitter e{data, data + size, ByteSink{out, out.size()}, BitWriter{}, 0, {1, 2, 3, 4}, 0, 0, {}};
    e.out.room(size + size / 32 + 64);
    parse(data, size, level, e);
    e.out.done();
}

}  // namespace t01
