#include "container_pack.h"

#include <cstdlib>
#include <cstring>

#include "container.h"
#include "pack_exit.h"

namespace pack {

namespace {

// The models that the compact form's nibbles 1..3 put back.
constexpr rcm_head_bytes compact_models[4] = {{0, 0, 0}, {0x15, 0, 0}, {0x19, 0, 0}, {0x21, 0, 0}};

// The most `--unpack` writes: far more than any image, and an allocation a
// 32-bit process can make.
constexpr std::uint32_t unpack_limit = 1u << 30;

}  // namespace

int parse_method(const char* option, const char* text) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 16);
    if (end == text || *end != '\0' || (v != 0x83 && v != 0x85 && v != 0x89))
        fail_usage("%s: '%s' is no method (83, 85 or 89)", option, text);
    return static_cast<int>(v);
}

change_policy parse_policy(const char* option, const char* text) {
    if (std::strcmp(text, "keep") == 0) return change_policy::keep;
    if (std::strcmp(text, "cycle") == 0) return change_policy::cycle;
    fail_usage("%s: '%s' is neither keep nor cycle", option, text);
}

range_lz_options range_model(const container_options& o) {
    range_lz_options r;
    r.policy = o.policy;
    if (o.compact && o.compact_form > 0) {
        r.head = compact_models[o.compact_form];
        return r;
    }
    const unsigned type = o.model_type;
    // lc 3, lp 0, pb 2: 0x5D for model type 1, which orders lp and pb the
    // other way round than model types 5 and 9 (0x15).
    const int param = o.model_params >= 0 ? o.model_params : (type == 1 ? 0x5D : 0x15);
    const std::uint8_t flags = static_cast<std::uint8_t>(o.model_flags >= 0 ? o.model_flags : 0x7C);
    std::uint8_t type_byte = static_cast<std::uint8_t>(type);
    // A built-in parameter byte saves the byte in the stream.
    if (type == 1 && param == 0x5D) type_byte = 0x11;
    else if (type == 1 && param == 0x00) type_byte = 0x21;
    else if (param == 0x00) type_byte = static_cast<std::uint8_t>(0x10 | type);
    r.head = {type_byte, static_cast<std::uint8_t>(param), flags};
    return r;
}

std::vector<std::uint8_t> apply_container_options(std::vector<std::uint8_t> bytes, const container_options& o,
                                                  const std::string& input) {
    const char* in = input.c_str();
    const range_lz_options model = range_model(o);
    if (o.compact) {
        if (bytes.size() < 2 || bytes[0] != 0x54 || bytes[1] != 0x01)
            fail("%s: the compact form is for TOMBOL01 images (it does not begin with 0x54 0x01)", in);
        const unsigned form = o.compact_form > 0 ? static_cast<unsigned>(o.compact_form) : 0;
        const std::string why = compact_refusal(bytes.size(), form, model);
        if (!why.empty()) fail("%s: %s", in, why.c_str());
        bytes = encode_compact_image(bytes.data(), bytes.size(), form, o.level, model);
    }
    if (o.method != 0) {
        encode_options e;
        e.method = static_cast<codec_method>(o.method);
        e.level = o.level;
        e.range_lz = model;
        const std::string why = encode_refusal(bytes.size(), e);
        if (!why.empty()) fail("%s: %zu bytes: %s", in, bytes.size(), why.c_str());
        bytes = encode_container(bytes.data(), bytes.size(), e);
    }
    return bytes;
}

std::vector<std::uint8_t> unpack_container(const std::vector<std::uint8_t>& bytes, const std::string& input) {
    const char* in = input.c_str();
    std::vector<std::uint8_t> probe(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(
                                                                    std::min(bytes.size(), t01::container_probe_bytes)));
    probe.resize(t01::container_probe_bytes, 0);
    const std::int32_t size = t01::cmp_getsize(probe.data());
    if (size < 0) fail("%s: not a container", in);
    if (static_cast<std::uint32_t>(size) > unpack_limit)
        fail("%s: declares %d bytes, more than t01pack unpacks (%u)", in, size, unpack_limit);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
    if (t01::cmp_decode(bytes.data(), out.data(), bytes.size()) != 0)
        fail("%s: the container does not decode (method 0x%02x, %d bytes declared)", in, bytes[0], size);
    return out;
}

}  // namespace pack
