// The encoder of method 0x83 (nibble_lz.cpp describes its data): the
// emitter that codes the rounds the shared parse (byte_lz_parse.h) hands
// it.
#include "codec/byte_lz/byte_lz_encoder.h"
#include "codec/byte_lz/byte_lz_parse.h"
#include "codec/lz/lz_copy.h"
#include "format/header_number.h"

namespace t01 {

namespace {

using namespace byte_lz;

// Extra bytes behind the match byte for distance - 1 = v: 3 bits ride in the
// nibble, each further byte carries 7.
constexpr std::uint32_t nibble_dist_extra(std::uint32_t v) {
    return v < (1u << 3) ? 0 : v < (1u << 10) ? 1 : v < (1u << 17) ? 2 : v < (1u << 24) ? 3 : 4;
}

struct NibbleMatch {
    std::uint32_t len, dist;
};

struct NibbleEmitter {
    // Bytes charged per match for its decoding (see byte_lz_parse.h).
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
            out.room(1 + 2 * number_max_bytes<std::uint32_t> + lit_len + wide_room + matches.size() * match_max_bytes);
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

}  // namespace

void encode_nibble_lz(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t size, int level) {
    if (size == 0) return;
    NibbleEmitter e{data, data + size, ByteSink{out, out.size()}, 0, 0, {}};
    parse(data, size, level, e);
}

}  // namespace t01
