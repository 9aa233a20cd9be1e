// Fuzz target: t01pack's container encoders against the runtime's
// decoders. Whatever the data and the encoder's options, the container the
// packer writes must decode back to the data, byte for byte, into a
// destination of exactly the data's size; and an image in the compact
// form must expand back to the image through start-up's expansion.
//
// Input: a method byte (0x83, 0x85, 0x89 or the compact form, by its low
// two bits; the level from the next bits), the model's type, parameter and
// flags bytes (only valid models are used), the change policy, then the
// data (at most 16 KiB).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/container/container.h"
#include "codec/compact/compact_encoder.h"
#include "codec/container/container_encoder.h"
#include "tests/support/exact_bytes.h"
#include "tests/support/exit_trap.h"
#include "fuzz/fuzz_input.h"
#include "runtime/image_unpack.h"

namespace {

constexpr std::size_t largest_data = 16 * 1024;
constexpr std::uint8_t type_bytes[] = {0x01, 0x11, 0x21, 0x05, 0x15, 0x09, 0x19};
constexpr t01::ChangePolicy policies[] = {t01::ChangePolicy::keep, t01::ChangePolicy::cycle};

void round_trip(const std::vector<std::uint8_t>& data, const t01::EncodeOptions& o) {
    if (!t01::encode_refusal(data.size(), o).empty()) return;
    const t01test::ExactBytes src(t01::encode_container(data.data(), data.size(), o));
    const t01test::ExactBytes dst(data.size());
    if (t01::cmp_decode(src.data, dst.data, src.size) != 0) std::abort();
    if (!data.empty() && std::memcmp(dst.data, data.data(), data.size()) != 0) std::abort();
}

void compact_round_trip(const std::vector<std::uint8_t>& body, unsigned nibble, const t01::EncodeOptions& o) {
    std::vector<std::uint8_t> image(2 + body.size());
    image[0] = 0x54;
    image[1] = 0x01;
    std::copy(body.begin(), body.end(), image.begin() + 2);
    if (!t01::compact_refusal(image.size(), nibble, o.range_lz).empty()) return;
    const std::vector<std::uint8_t> compact =
        t01::encode_compact_image(image.data(), image.size(), nibble, o.level, o.range_lz);
    const std::size_t area = 64 * 1024;
    static const t01test::ExactBytes file(area), code(area);
    if (compact.size() > area - t01::read_ahead_room) return;
    std::memcpy(file.data, compact.data(), compact.size());
    const t01::UnpackAreas w{file.data, area, code.data, area};
    std::size_t length = 0;
    const int status = t01test::exit_status_of([&] { length = t01::expand_compact(w, compact.size()); });
    if (status != -1 || length != image.size() || std::memcmp(file.data, image.data(), image.size()) != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    t01fuzz::fuzz_input in{data, data + size};
    const std::uint8_t how = in.byte();
    t01::EncodeOptions o;
    o.level = 1 + (how >> 4) % 9;
    o.range_lz.head = {type_bytes[in.byte() % sizeof type_bytes], in.byte(), in.byte()};
    if (!t01::rcm_head_valid(o.range_lz.head)) o.range_lz.head = {0x09, 0x15, 0x7C};
    o.range_lz.policy = policies[in.byte() % 2];
    const std::vector<std::uint8_t> body = in.take(largest_data);
    switch (how & 3) {
        case 0: o.method = t01::ContainerMethod::nibble_lz; break;
        case 1: o.method = t01::ContainerMethod::reservoir_lz; break;
        case 2: o.method = t01::ContainerMethod::range_lz; break;
        default: {
            // The form nibble that names the chosen model, or 0.
            const std::uint8_t t = o.range_lz.head.type_byte;
            const unsigned nibble = (how & 4) ? 0 : t == 0x15 ? 1 : t == 0x19 ? 2 : t == 0x21 ? 3 : 0;
            compact_round_trip(body, nibble, o);
            return 0;
        }
    }
    round_trip(body, o);
    return 0;
}
