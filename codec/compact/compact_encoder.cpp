#include "codec/compact/compact_encoder.h"

#include "codec/compact/compact_form.h"

namespace t01 {

std::string compact_refusal(std::size_t image_size, unsigned type_nibble, const RangeLzOptions& options) {
    if (image_size < 2 + 4) return "an image needs at least 4 bytes behind the magic for the compact form";
    if (image_size - 2 - 4 > compact_max_size_code) return "too large for the compact form";
    if (type_nibble > 3) return "the form nibble is 0 to 3";
    if (!rcm_head_valid(options.head)) return "not a model the decoder knows";
    // Nibbles 1 to 3 drop the type byte, so the model must be the one the table restores; nibble 0
    // keeps the byte and takes any valid head.
    if (type_nibble != 0 && options.head.type_byte != compact_type_bytes[type_nibble])
        return "the form nibble names another model than the options";
    return {};
}

std::vector<std::uint8_t> encode_compact_image(const std::uint8_t* image, std::size_t size, unsigned type_nibble,
                                               int level, const RangeLzOptions& options) {
    std::vector<std::uint8_t> out{image[0], image[1], compact_form_marker,
                                  static_cast<std::uint8_t>(0x10 | type_nibble)};
    const std::uint32_t code = static_cast<std::uint32_t>(size - 2 - 4);
    if (code < 0x80) {
        out.push_back(static_cast<std::uint8_t>(code));
    } else if (code < (1u << 14)) {
        // Code 0x1234 becomes 0x92 0x34.
        out.push_back(static_cast<std::uint8_t>(0x80 | (code >> 8)));
        out.push_back(static_cast<std::uint8_t>(code));
    } else if (code < (1u << 21)) {
        out.push_back(static_cast<std::uint8_t>(0xC0 | (code >> 16)));
        out.push_back(static_cast<std::uint8_t>(code >> 8));
        out.push_back(static_cast<std::uint8_t>(code));
    } else {
        // The size limit keeps code >> 24 within 0x0F, so this byte stays below 0xF0, which the
        // expansion rejects.
        out.push_back(static_cast<std::uint8_t>(0xE0 | (code >> 24)));
        out.push_back(static_cast<std::uint8_t>(code >> 16));
        out.push_back(static_cast<std::uint8_t>(code >> 8));
        out.push_back(static_cast<std::uint8_t>(code));
    }
    const std::vector<std::uint8_t> stream = encode_range_lz(image + 2, size - 2, level, options);
    // The stream starts with its type byte; the expansion supplies it when
    // the form nibble names one.
    out.insert(out.end(), stream.begin() + (type_nibble != 0 ? 1 : 0), stream.end());
    return out;
}

}  // namespace t01
