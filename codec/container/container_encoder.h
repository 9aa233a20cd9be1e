// The container encoders: the inverse of the decoders, for all three
// methods.
//
// `encode_container` writes a whole container (header, size, options,
// method data). `encode_range_lz` writes only a method-0x89 stream from its
// type byte on, which the compact image form carries.
#pragma once

#include "codec/container/container.h"
#include "codec/range_lz/rcm_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace t01 {

// Methods 0x83 and 0x85 hold at most 2^(8 + 15) bytes.
inline constexpr std::size_t byte_lz_max_size = std::size_t{1} << 23;
// A container's size is a 31-bit number.
inline constexpr std::size_t container_max_size = 0x7FFFFFFF;

struct RangeLzOptions {
    RcmHeadBytes head{0x09, 0x15, 0x7C};  // model type 9: lc 3, lp 0, pb 2; own records
    ChangePolicy policy = ChangePolicy::keep;
};

struct EncodeOptions {
    ContainerMethod method = ContainerMethod::range_lz;
    int level = 6;  // 1 (fast) .. 9 (thorough): how hard the match finder looks
    RangeLzOptions range_lz;
};

// The parameter byte of lc, lp and pb for a model type.
std::uint8_t rcm_param_byte(unsigned model_type, unsigned lc, unsigned lp, unsigned pb);

// The parameter byte that packs data[0..size) smallest with the model type
// and flags of `head`, of a few that suit different kinds of data.
std::uint8_t choose_model_params(const std::uint8_t* data, std::size_t size, const RcmHeadBytes& head);

// An empty string when `size` bytes can be packed with these options,
// otherwise why not.
std::string encode_refusal(std::size_t size, const EncodeOptions& options);

// The container of data[0..size). The options must pass encode_refusal.
std::vector<std::uint8_t> encode_container(const std::uint8_t* data, std::size_t size,
                                           const EncodeOptions& options);

// Method data behind the options, for each method; those of methods 0x83
// and 0x85 are appended to `out`, so that a container is written in one
// buffer.
void encode_nibble_lz(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t size, int level);
void encode_reservoir_lz(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t size, int level);
std::vector<std::uint8_t> encode_range_lz(const std::uint8_t* data, std::size_t size, int level,
                                          const RangeLzOptions& options);

// The compact image form of a TOMBOL01 image (two magic bytes, then the
// body): magic, 0x70, the form byte, a size code for the body's length - 4,
// and the body as a method-0x89 stream. `type_nibble` 1, 2 or 3 leaves out
// the type byte 0x15, 0x19 or 0x21 (which the expansion puts back; the
// options' model must then be that one); 0 keeps the stream's own. The
// body must be 4 to 0x0FFFFFFF + 4 bytes long.
std::string compact_refusal(std::size_t image_size, unsigned type_nibble, const RangeLzOptions& options);
std::vector<std::uint8_t> encode_compact_image(const std::uint8_t* image, std::size_t size, unsigned type_nibble,
                                               int level, const RangeLzOptions& options);

}  // namespace t01
