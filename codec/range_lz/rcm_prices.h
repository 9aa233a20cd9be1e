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

std::uint32_t price_bit(std::uint32_t p, std::uint32_t bit);

inline std::uint32_t price_cell(const RcmWriter& w, std::uint32_t cell, std::uint32_t bit) {
    return price_bit(w.cells[cell], bit);
}

// Refreshes the tables from the writer's cells.
void refresh_prices(const RcmWriter& w, RcmPrices& pr);

// Copy count (2..price_max_len) of a length symbol of `kind` at `ps`.
inline std::uint32_t length_price(const RcmPrices& pr, std::uint32_t kind, std::uint32_t ps, std::uint32_t count) {
    return pr.length[(kind * pr.pos_states + ps) * (price_max_len - 1) + (count - 2)];
}

// A new match's distance (1..) after a length symbol of copy count `count`.
std::uint32_t distance_price(const RcmWriter& w, const RcmPrices& pr, std::uint32_t dist, std::uint32_t count);

// The literal at `pos` (data[pos]) in coder state `state` with the recent
// distance rep0 (for the matched literal after a match).
std::uint32_t literal_price(const RcmWriter& w, std::uint32_t pos, std::uint32_t state, std::uint32_t rep0);

}  // namespace t01
