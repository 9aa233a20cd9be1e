// The encoder of method 0x85 (reservoir_lz.cpp describes its data): the
// emitter that codes the rounds the shared parse (byte_lz_parse.h) hands
// it, keeping the four recent distances as the decoder does.
#include "codec/byte_lz/byte_lz_encoder.h"
#include "codec/byte_lz/byte_lz_parse.h"
#include "codec/lz/lz_copy.h"
#include "format/header_number.h"

#include <algorithm>
#include <utility>

namespace t01 {

namespace {

using namespace byte_lz;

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
constexpr std::size_t count_max_bytes = 3 + number_max_bytes<std::uint32_t>;

struct ReservoirEmitter {
    // Method 0x85's matches are dearer to decode (a count code and often an
    // offset number each). With 2 it decodes x86-64 code about a tenth
    // faster than with 1 for 8 % more size; with 3 it would lose its edge
    // in size over method 0x83 (measured 2026-12, 8 MiB pieces).
    static constexpr int decode_charge = 2;
    static constexpr std::uint32_t most_cost = 1 + off_bytes(0xFFFFFFFFu) + off_bytes(max_match_len - 17);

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
        DistCode best{k, true, (k >> 3) - 1, off_bytes((k >> 3) - 1)};
        const std::uint32_t r0 = reps[0];
        if (dist > r0) {
            const std::uint32_t off = dist - r0 - 1;
            if (off_bytes(off) < best.extra) best = {4, true, off, off_bytes(off)};
        } else if (dist < r0) {
            const std::uint32_t off = r0 - dist - 1;
            if (off_bytes(off) < best.extra) best = {5, true, off, off_bytes(off)};
        }
        return best;
    }

    int cost(std::uint32_t len, std::uint32_t dist) const {
        return static_cast<int>(1 + code_of(dist).extra + (len <= 16 ? 0 : off_bytes(len - 17)));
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
        std::uint8_t* p = out.room(2 * count_max_bytes + lit_len + wide_room + matches.size() * match_max_bytes);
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

}  // namespace

void encode_reservoir_lz(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t size, int level) {
    if (size == 0) return;
    ReservoirEmitter e{data, data + size, ByteSink{out, out.size()}, BitWriter{}, 0, {1, 2, 3, 4}, 0, 0, {}};
    parse(data, size, level, e);
}

}  // namespace t01
