// Fuzz target: the container decoder and start-up's two unpacking steps.
//
// The first byte picks what the rest of the input is:
//   0  a container, decoded by cmp_decode (methods 0x83, 0x85, 0x89) into a
//      destination of exactly its declared size, and for 0x83 and 0x85 by
//      both copies of their decoder, which must answer and write alike;
//   1  an app file as start-up has read it, unwrapped by unwrap_container;
//   2  an image body behind the magic and the compact marker, expanded by
//      expand_compact (the container stream it builds, then the decode).
// Work areas, sources and destinations are buffers of their exact size
// (exact_bytes.h), so a read or write one byte behind any of them is a
// finding. The work areas are smaller than the runtime's, so that inputs of
// a few kilobytes reach their limits.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "codec/container/container.h"
#include "tests/support/exact_bytes.h"
#include "tests/support/exit_trap.h"
#include "format/header_number.h"
#include "fuzz/fuzz_input.h"
#include "runtime/image_unpack.h"

namespace {

// Declared sizes above this are not decoded (the runtime's areas are 1 MiB).
constexpr std::uint32_t largest_output = 1u << 20;
constexpr std::size_t area_size = 64 * 1024;

void decode_container(const t01test::ExactBytes& src) {
    std::uint32_t size = 0;
    if (src.size > t01::container_size_at) {
        t01::ByteSource at{src.data + t01::container_size_at, src.data + src.size};
        if (!t01::getnum_hdr(at, size)) {
            // No size within the source: nothing to decode.
            if (t01::cmp_decode(src.data, nullptr, src.size) != -1) std::abort();
            return;
        }
    }
    if (size > largest_output) return;
    const t01test::ExactBytes dst(size);
    int r = t01::cmp_decode(src.data, dst.data, src.size);
    if (r != 0 && r != -1) std::abort();
    // Both copies of the 0x83 and 0x85 decoders answer alike, byte for byte.
    if (src.size == 0 || (src.data[0] != 0x83 && src.data[0] != 0x85)) return;
    for (const t01::ByteLzCopy copy : {t01::ByteLzCopy::plain, t01::ByteLzCopy::wide}) {
        if (copy == t01::ByteLzCopy::wide && t01::byte_lz_copy_here() != copy) continue;
        const t01test::ExactBytes other(size);
        if (t01::cmp_decode(src.data, other.data, src.size, copy) != r) std::abort();
        if (r == 0 && !std::equal(dst.data, dst.data + size, other.data)) std::abort();
    }
}

void start_up_steps(int mode, const std::vector<std::uint8_t>& bytes) {
    static const t01test::ExactBytes file(area_size), code(area_size);
    const t01::UnpackAreas w{file.data, area_size, code.data, area_size};
    std::size_t length = 0;
    if (mode == 2) {
        w.file_buffer[length++] = 0x54;
        w.file_buffer[length++] = 0x01;
        w.file_buffer[length++] = t01::compact_form_marker;
    }
    // Start-up reads at most 16 bytes less than its file buffer.
    for (std::uint8_t b : bytes) {
        if (length == area_size - t01::read_ahead_room) break;
        w.file_buffer[length++] = b;
    }
    std::size_t result = 0;
    t01test::exit_status_of([&] {
        result = mode == 1 ? t01::unwrap_container(w, length) : t01::expand_compact(w, length);
    });
    if (result > area_size - t01::read_ahead_room) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    t01fuzz::fuzz_input in{data, data + size};
    const int mode = in.byte() % 3;
    const std::vector<std::uint8_t> rest = in.rest();
    if (mode == 0)
        decode_container(t01test::ExactBytes(rest));
    else
        start_up_steps(mode, rest);
    return 0;
}
