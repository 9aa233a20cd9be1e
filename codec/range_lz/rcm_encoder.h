// The encoder of the range-coded method 0x89: a stream from its type byte
// on, which a container carries behind its size and the compact image
// form as its body.
#pragma once

#include "codec/range_lz/rcm_writer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace t01 {

struct RangeLzOptions {
    RcmHeadBytes head{0x09, 0x15, 0x7C};  // model type 9: lc 3, lp 0, pb 2; own records
    ChangePolicy policy = ChangePolicy::keep;
};

// The stream of data[0..size) at `level`, 1 (fast) .. 9 (thorough): how
// hard the match finder looks. The head must be one the decoder knows
// (rcm_head_valid).
std::vector<std::uint8_t> encode_range_lz(const std::uint8_t* data, std::size_t size, int level,
                                          const RangeLzOptions& options);

// The parameter byte of lc, lp and pb for a model type.
std::uint8_t rcm_param_byte(unsigned model_type, unsigned lc, unsigned lp, unsigned pb);

// The parameter byte that packs data[0..size) smallest with the model type
// and flags of `head`, of a few that suit different kinds of data.
std::uint8_t choose_model_params(const std::uint8_t* data, std::size_t size, const RcmHeadBytes& head);

}  // namespace t01
