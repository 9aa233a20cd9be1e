#include "codec/container/container_encoder.h"

#include "codec/byte_lz/byte_lz_encoder.h"
#include "codec/container/container.h"
#include "format/header_number.h"

#include <algorithm>

namespace t01 {

namespace {

// The smallest size class w with size <= 2^(8 + w).
std::uint32_t size_class_for(std::size_t size) {
    // 256 bytes give class 0 and 257 give class 1. The search stops at 15, which covers exactly
    // the 8 MiB that encode_refusal allows methods 0x83 and 0x85.
    std::uint32_t w = 0;
    while (w < 15 && size > (std::size_t{1} << (8 + w))) ++w;
    return w;
}

}  // namespace

std::string encode_refusal(std::size_t size, const EncodeOptions& options) {
    if (size > container_max_size) return "too large for a container (2^31 - 1 bytes at most)";
    if (options.method != ContainerMethod::range_lz && size > byte_lz_max_size)
        return "too large for methods 0x83 and 0x85 (8 MiB at most)";
    if (options.method == ContainerMethod::range_lz && !rcm_head_valid(options.range_lz.head))
        return "not a model the decoder knows";
    return {};
}

std::vector<std::uint8_t> encode_container(const std::uint8_t* data, std::size_t size,
                                           const EncodeOptions& options) {
    std::vector<std::uint8_t> out(container_size_at);
    out[0] = static_cast<std::uint8_t>(options.method);
    std::copy(container_signature.begin(), container_signature.end(),
              out.begin() + container_signature_at);
    put_hdr(out, static_cast<std::uint32_t>(size));
    // Stops where cmp_decode stops for a size of 0, so neither options nor data follow.
    if (size == 0) return out;
    switch (options.method) {
    case ContainerMethod::nibble_lz:
    case ContainerMethod::reservoir_lz:
        // Options: bit 0 set, the size class in bits 1..4; reserved number 0.
        put_hdr(out, option_set | (size_class_for(size) << option_size_class_shift));
        // byte_lz_prefix rejects any other value here. The skip bit is left clear above, so this
        // number directly follows the options.
        put_hdr(out, 0);
        if (options.method == ContainerMethod::nibble_lz)
            encode_nibble_lz(out, data, size, options.level);
        else
            encode_reservoir_lz(out, data, size, options.level);
        break;
    case ContainerMethod::range_lz: {
        // The type byte reads as options with bit 0 clear: nothing before it.
        const std::vector<std::uint8_t> body = encode_range_lz(data, size, options.level, options.range_lz);
        out.insert(out.end(), body.begin(), body.end());
        break;
    }
    }
    return out;
}

}  // namespace t01
