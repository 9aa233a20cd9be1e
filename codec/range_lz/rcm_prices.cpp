/*
 * Computes bit costs by walking the same trees and cells as the writer, but without coding or
 * adapting anything. refresh_prices fills tables for lengths, slots, short distances and align
 * bits; distance_prices then mostly adds table entries, so its results are as old as the last
 * refresh. literal_price reads the live cells instead and needs no refresh. A change to how the
 * writer picks cells has to be repeated here, or the prices stop describing what is written.
 */
#include "codec/range_lz/rcm_prices.h"

#include "codec/rangecoder/range_decoder.h"

#include <algorithm>

namespace t01 {

namespace {

using namespace rcm;

// Sums the cost of one value, highest bit first. The node number is a leading 1 followed by the
// bits already taken, which is also the cell's offset from the base.
std::uint32_t tree_price(const RcmWriter& w, std::uint32_t base, std::uint32_t value, unsigned nbits) {
    std::uint32_t price = 0, node = 1;
    for (unsigned i = nbits; i-- > 0;) {
        const std::uint32_t bit = (value >> i) & 1;
        price += price_cell(w, base + node, bit);
        node = 2 * node + bit;
    }
    return price;
}

// The prices of every value of a bit tree of `nbits` (up to 8) levels into
// out[0, 2^nbits): each node's price is its parent's plus one bit, so the
// tree is read once instead of once per value.
void tree_prices(const RcmWriter& w, std::uint32_t base, unsigned nbits, std::uint32_t* out) {
    // With 8 levels the last inner node is 255 and its children are 510 and 511, so 512 entries
    // just suffice; entry 0 is unused.
    std::array<std::uint32_t, 512> node_price;
    const std::uint32_t leaves = 1u << nbits;
    node_price[1] = 0;
    for (std::uint32_t node = 1; node < leaves; ++node) {
        node_price[2 * node] = node_price[node] + price_cell(w, base + node, 0);
        node_price[2 * node + 1] = node_price[node] + price_cell(w, base + node, 1);
    }
    std::copy(node_price.begin() + leaves, node_price.begin() + 2 * leaves, out);
}

std::uint32_t slot_of(std::uint32_t d) {
    // Values below 4 are their own slot; the formula below needs a second-highest bit, and
    // __builtin_clz is undefined for 0. For example, d = 50 has its top bit at 5 and the next bit
    // set, giving slot 11.
    if (d < 4) return d;
    const unsigned top = 31 - static_cast<unsigned>(__builtin_clz(d));
    return 2 * top + ((d >> (top - 1)) & 1);
}

}  // namespace

void refresh_prices(const RcmWriter& w, RcmPrices& pr) {
    const std::uint32_t D = w.m.decision;
    pr.pos_states = 1u << w.m.pb;
    // Each row holds price_max_len - 1 = 272 entries, for counts 2 to 273. The rows of kind 0 come
    // first, then those of kind 1, the layout length_price indexes.
    pr.length.resize(2 * pr.pos_states * (price_max_len - 1));
    for (std::uint32_t kind = 0; kind < 2; ++kind) {
        const std::uint32_t c1 = price_cell(w, len_choice(kind), 1 - D), c1d = price_cell(w, len_choice(kind), D);
        const std::uint32_t c2 = price_cell(w, len_choice2(kind), 1 - D), c2d = price_cell(w, len_choice2(kind), D);
        // The high tree is the same for every position state.
        std::uint32_t* const row0 = &pr.length[kind * pr.pos_states * (price_max_len - 1)];
        std::uint32_t tree[256];
        tree_prices(w, len_high_base(kind), 8, tree);
        for (std::uint32_t code = 16; code + 2 <= price_max_len; ++code) row0[code] = c1d + c2d + tree[code - 16];
        for (std::uint32_t ps = 0; ps < pr.pos_states; ++ps) {
            std::uint32_t* row = &pr.length[(kind * pr.pos_states + ps) * (price_max_len - 1)];
            tree_prices(w, len_low_base(ps, kind), 3, tree);
            for (std::uint32_t code = 0; code < 8; ++code) row[code] = c1 + tree[code];
            tree_prices(w, len_mid_base(ps, kind), 3, tree);
            for (std::uint32_t code = 8; code < 16; ++code) row[code] = c1d + c2 + tree[code - 8];
            // Row 0 is row0 itself, so only the later position states need the copy.
            if (ps != 0) std::copy(row0 + 16, row0 + price_max_len - 1, row + 16);
        }
    }
    const unsigned align = w.m.head.type == 1 ? 4 : 6;
    for (std::uint32_t ls = 0; ls < 4; ++ls) {
        tree_prices(w, slot_base(ls), 6, pr.slot[ls].data());
        // Equally likely bits cost 16 units each. Slot 19 has nb = 8 low bits: with 4 align bits
        // its other 4 add 64, with 6 align bits its other 2 add 32. nb is at least 6 from slot 14
        // on, so the subtraction cannot wrap.
        for (std::uint32_t slot = 14; slot < 64; ++slot)
            pr.slot[ls][slot] += (((slot >> 1) - 1) - align) * 16;  // direct bits
        // d = 127 falls in slot 13, so this table stays within the slots whose low bits have trees
        // of their own and needs neither direct nor align bits.
        for (std::uint32_t d = 0; d < 128; ++d) {
            const std::uint32_t slot = slot_of(d);
            std::uint32_t p = pr.slot[ls][slot];
            if (slot >= 4) {
                const unsigned nb = (slot >> 1) - 1;
                const std::uint32_t r = d - ((2 | (slot & 1)) << nb);
                p += tree_price(w, dist_bits_base(slot), bit_reverse(r, nb), nb);
            }
            pr.near[ls][d] = p;
        }
    }
    std::uint32_t tree[64];
    tree_prices(w, align_base, align, tree);
    // Indexed by the plain low bits of the distance; the reversal finds the leaf, since those bits
    // are coded lowest first.
    for (std::uint32_t r = 0; r < (1u << align); ++r) pr.align[r] = tree[bit_reverse(r, align)];
}

void distance_prices(const RcmWriter& w, const RcmPrices& pr, std::uint32_t dist, std::uint32_t (&out)[4]) {
    const std::uint32_t d = dist - 1;
    if (d < 128) {
        for (std::uint32_t ls = 0; ls < 4; ++ls) out[ls] = pr.near[ls][d];
        return;
    }
    const std::uint32_t slot = slot_of(d);
    const unsigned nb = (slot >> 1) - 1;
    // For d = 1000 the slot is 19, nb is 8 and r is 1000 - 768 = 232. With 4 align bits,
    // pr.align[8] covers the lowest ones and pr.slot already includes the 4 direct bits.
    const std::uint32_t r = d - ((2 | (slot & 1)) << nb);
    const unsigned align = w.m.head.type == 1 ? 4 : 6;
    const std::uint32_t low = slot < 14 ? tree_price(w, dist_bits_base(slot), bit_reverse(r, nb), nb)
                                        : pr.align[r & ((1u << align) - 1)];
    for (std::uint32_t ls = 0; ls < 4; ++ls) out[ls] = pr.slot[ls][slot] + low;
}

// Covers the bits of the byte alone; the match flag that precedes them is priced separately. In a
// match state rep0 must lie in 1..pos, since data[pos - rep0] is read.
std::uint32_t literal_price(const RcmWriter& w, std::uint32_t pos, std::uint32_t state, std::uint32_t rep0) {
    const std::uint32_t prev = pos ? w.data[pos - 1] : 0;
    const std::uint32_t c = (prev >> (8 - w.m.lc)) | ((pos & ((1u << w.m.lp) - 1)) << w.m.lc);
    const std::uint32_t byte = w.data[pos];
    const std::uint32_t base = literal_base(c);
    if (!is_match_state(state)) return tree_price(w, base, byte, 8);
    const std::uint32_t match_byte = w.data[pos - rep0];
    const std::uint32_t mbits = matched_bit(w.m.contexts, c, 0, 0);
    std::uint32_t price = 0, q = 1;
    for (unsigned n = 8; n-- > 0;) {
        const std::uint32_t mb = (match_byte >> n) & 1, bit = (byte >> n) & 1;
        price += price_cell(w, mbits + 2 * q + mb, bit);
        q = 2 * q + bit;
        // After the first differing bit the rest is priced in the plain tree, from the node
        // reached so far. Byte 0x61 against 0x41 differs at the third bit, so 3 bits use matched
        // cells and 5 use plain cells from node 11.
        if (bit != mb) {
            for (unsigned k = n; k-- > 0;) {
                const std::uint32_t b = (byte >> k) & 1;
                price += price_cell(w, base + q, b);
                q = 2 * q + b;
            }
            break;
        }
    }
    return price;
}

}  // namespace t01
