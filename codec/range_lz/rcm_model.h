// The model of the range-coded method (0x89): its stream head, the layout of
// its probability array and the set-up of its adaptation records. The
// decoder and the encoder both build their model through this
// file, so that they cannot drift apart.
//
// Stream head: a type byte (low nibble the model type 1, 5 or 9; high nibble
// 0 when a parameter byte follows, else the index of a built-in one), the
// parameter byte P when present, and for model type 9 a flags byte. From P:
// lc = P % 9; model type 1 takes lp = (P % 45) / 9 and pb = P / 45, model
// types 5 and 9 take them the other way round.
//
// The probability array holds 2064 + 768 * 2^(lc + lp) cells. The blocks of
// 56 cells per position state are laid out for 16 position states; with
// pb = 5 (model type 1 only) states 16..31 reach into the cells behind them
// by the same formulas, which stays inside the array.
#pragma once

#include "codec/rangecoder/adaptive_prob.h"
#include "format/header_number.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace t01::rcm {

// Cell numbers. `ps` position state, `state` coder state 0..11, `kind` 0 for
// new matches and 1 for repeats.
constexpr std::uint32_t match_flag(std::uint32_t ps, std::uint32_t state) { return 56 * ps + 2 * state; }
constexpr std::uint32_t long_rep0_flag(std::uint32_t ps, std::uint32_t state) { return 56 * ps + 2 * state + 1; }
constexpr std::uint32_t len_low_base(std::uint32_t ps, std::uint32_t kind) { return 56 * ps + 23 + 8 * kind; }
constexpr std::uint32_t len_mid_base(std::uint32_t ps, std::uint32_t kind) { return 56 * ps + 39 + 8 * kind; }
constexpr std::uint32_t repeat_flag(std::uint32_t state) { return 896 + 4 * state; }
constexpr std::uint32_t rep0_flag(std::uint32_t state) { return 897 + 4 * state; }
constexpr std::uint32_t rep1_flag(std::uint32_t state) { return 898 + 4 * state; }
constexpr std::uint32_t rep2_flag(std::uint32_t state) { return 899 + 4 * state; }
constexpr std::uint32_t len_choice(std::uint32_t kind) { return 944 + 2 * kind; }
constexpr std::uint32_t len_choice2(std::uint32_t kind) { return 945 + 2 * kind; }
constexpr std::uint32_t len_high_base(std::uint32_t kind) { return 947 + 256 * kind; }
constexpr std::uint32_t slot_base(std::uint32_t ls) { return 1459 + 64 * ls; }
constexpr std::uint32_t align_base = 1715;
// Slots 4..13 carry nb = (slot >> 1) - 1 bits in a tree of their own.
constexpr std::uint32_t dist_bits_base(std::uint32_t slot) {
    return 1777 + 62 * (slot & 1) + (1u << ((slot >> 1) - 1));
}
constexpr std::uint32_t len_ext_base(std::uint32_t k) { return 1901 + (1u << k); }
constexpr std::uint32_t rep3_confirm = 1966;
constexpr std::uint32_t change_flag(std::uint32_t record, std::uint32_t last) { return 1967 + 2 * record + last; }
constexpr std::uint32_t new_s_base = 2030;
constexpr std::uint32_t new_t_base = 2046;
constexpr std::uint32_t continue_flag = 2063;
constexpr std::uint32_t literal_base(std::uint32_t c) { return 2063 + 256 * c; }
constexpr std::uint32_t matched_bit(std::uint32_t contexts, std::uint32_t c, std::uint32_t q, std::uint32_t mb) {
    return 2062 + 256 * contexts + 512 * c + 2 * q + mb;
}
constexpr std::size_t cell_count(std::uint32_t contexts) { return 2064 + std::size_t{768} * contexts; }

// Coder states 0..11 remember the kinds of the last symbols and pick the
// cells of the decisions. States 0..6 follow a literal, 7..11 a match of
// some kind, until the next literal, which is then coded against the byte
// at the last distance (a matched literal). Each symbol moves the state:
constexpr std::uint32_t state_count = 12;
constexpr std::uint32_t first_match_state = 7;
constexpr bool is_match_state(std::uint32_t state) { return state >= first_match_state; }

inline constexpr std::array<std::uint8_t, state_count> state_after_literal_table = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 4, 5};
constexpr std::uint32_t state_after_literal(std::uint32_t state) { return state_after_literal_table[state]; }
constexpr std::uint32_t state_after_match(std::uint32_t state) { return state < first_match_state ? 7 : 10; }
constexpr std::uint32_t state_after_rep(std::uint32_t state) { return state < first_match_state ? 8 : 11; }
constexpr std::uint32_t state_after_short_rep(std::uint32_t state) { return state < first_match_state ? 9 : 11; }

// Fixed records.
constexpr unsigned rec_change_flag = 1;
constexpr unsigned rec_new_st = 2;
constexpr unsigned rec_continue = 3;
constexpr unsigned rec_rep3 = 22;
constexpr unsigned rec_literal = 24;

// The classes of the `param_class` table (Model::cls): which record codes
// which decision.
enum ParamClass : unsigned {
    cls_match0,          // match flag in state 0
    cls_match,           // match flag in states 1..11
    cls_matched_literal, // matched-literal bits
    cls_len_choice,      // length choice and choice 2
    cls_len_low,
    cls_len_mid,
    cls_len_high,
    cls_len_ext,         // length-extension trees
    cls_slot,            // distance-slot trees, length states 0..2
    cls_slot3,           // distance-slot tree, length state 3
    cls_dist_bits,       // distance bits, slots 4..9
    cls_dist_bits_hi,    // distance bits, slots 10..13
    cls_align,
    cls_rep_flags,       // repeat, rep0, rep1, rep2 and long-rep0 flags
    class_count
};

// Type-9 flag bits.
constexpr unsigned flag_literal_step = 0x03;  // 1, 2, 4 or 8 records per literal
constexpr unsigned flag_match_own = 0x04;     // class 1 +1
constexpr unsigned flag_len_mid_own = 0x08;   // class 5 +1
constexpr unsigned flag_slot3_own = 0x10;     // class 9 +1
constexpr unsigned flag_dist_hi_own = 0x20;   // class 11 +1
constexpr unsigned flag_cheap_continue = 0x40;

struct ModelHead {
    std::uint8_t type;   // model type: 1, 5 or 9
    std::uint8_t param;  // the parameter byte P (read or built in)
    std::uint8_t flags;  // model type 9: the flags byte; 5: as if bit 6 were set; 1: 0
};

struct Model {
    ModelHead head;
    std::uint32_t lc, lp, pb;
    std::uint32_t contexts;      // N = 2^(lc + lp)
    std::uint32_t decision;      // D: the bit value that means "match", "repeat", ...
    std::uint32_t literal_mode;  // literal trees: 8 bits, step mask in the high nibble
    std::uint32_t rmask;         // mask on the range before it is scaled
    std::array<std::uint8_t, class_count> cls;  // record number of each class
    std::array<ProbParams, record_count> rec;
};

// Reads the stream head at `src` (advancing it). False on a bad type byte,
// an unknown built-in index, or a head cut short.
bool read_model_head(ByteSource& src, ModelHead& head);

// The model parameters of a head (which must be one read_model_head accepts
// or one an encoder builds with a valid type).
void derive_model(const ModelHead& head, Model& m);

// Sets the records of `m` and every cell of `cells` (cell_count(m.contexts)
// of them) to their start values.
void start_model(Model& m, ProbCell* cells);

}  // namespace t01::rcm
