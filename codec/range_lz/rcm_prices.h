// What symbols cost in method 0x89, in 1/16 bits, from the writer's model
// as it stands: the optimal parser weighs its choices with these.
//
// A probability p (of a 1, scaled to 2^16) costs -log2(p / 2^16) for a 1
// and -log2(1 - p / 2^16) for a 0. Lengths and distances are tabulated per
// position state and length state and refreshed every so many symbols,
// since the model moves slowly; literals and decisions are priced from the
// cells directly.
#pragma once

#include "codec/range_lz/rcm_writer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace t01 {

inline constexpr std::uint32_t price_infinity = 0x3FFFFFFF;
inline constexpr std::uint32_t price_max_len = 273;  // longest copy count the tables price

struct RcmPrices {
    // [kind][position state][count - 2]
    std::vector<std::uint32_t> length;
    // [length state][slot]
    std::array<std::array<std::uint32_t, 64>, 4> slot;
    // [length state][distance - 1] for distances below 128
    std::array<std::array<std::uint32_t, 128>, 4> near;
    // [align value] (reversed bits as coded)
    std::array<std::uint32_t, 64> align;
    unsigned pos_states = 1;
};

// -log2((i + 0.5) / 4096) in 1/16 bits, for i = p >> 4: built when the
// program is compiled, from doubles alone (the library's log2 is no
// constant expression).
constexpr std::uint16_t price_of_share(std::uint32_t i) {
    double x = (2.0 * i + 1) / 8192;  // in (0, 1)
    double bits = 0;                  // -log2(x)
    while (x < 1) {
        x *= 2;
        bits += 1;
    }
    // x in [1, 2): its log2 bit by bit, by squaring.
    double weight = 0.5;
    for (int k = 0; k < 16; ++k, weight /= 2) {
        x *= x;
        if (x >= 2) {
            x /= 2;
            bits -= weight;
        }
    }
    return static_cast<std::uint16_t>(bits * 16 + 0.5);
}

struct PriceTable {
    std::array<std::uint16_t, 4096> v;
};
constexpr PriceTable make_price_table() {
    PriceTable t{};
    for (std::uint32_t i = 0; i < 4096; ++i) t.v[i] = price_of_share(i);
    return t;
}
inline constexpr PriceTable price_table = make_price_table();

inline std::uint32_t price_bit(std::uint32_t p, std::uint32_t bit) {
    return price_table.v[(bit ? p : prob_top - p) >> 4];
}

inline std::uint32_t price_cell(const RcmWriter& w, std::uint32_t cell, std::uint32_t bit) {
    return price_bit(w.cells[cell], bit);
}

// Refreshes the tables from the writer's cells.
void refresh_prices(const RcmWriter& w, RcmPrices& pr);

// Copy count (2..price_max_len) of a length symbol of `kind` at `ps`.
inline std::uint32_t length_price(const RcmPrices& pr, std::uint32_t kind, std::uint32_t ps, std::uint32_t count) {
    return pr.length[(kind * pr.pos_states + ps) * (price_max_len - 1) + (count - 2)];
}

// A new match's distance (1..) after a length symbol of each length state
// (copy counts 2, 3, 4 and 5 or more).
void distance_prices(const RcmWriter& w, const RcmPrices& pr, std::uint32_t dist, std::uint32_t (&out)[4]);

// The literal at `pos` (data[pos]) in coder state `state` with the recent
// distance rep0 (for the matched literal after a match).
std::uint32_t literal_price(const RcmWriter& w, std::uint32_t pos, std::uint32_t state, std::uint32_t rep0);

}  // namespace t01
