// Fuzz target: container detection and the header numbers on their own.
//
//   - cmp_getsize on the first 32 bytes of the input, zero-padded as its
//     callers hand them over (in a buffer of exactly 32 bytes, see
//     exact_bytes.h);
//   - getnum_hdr and getnum_off over the whole input, each on a cursor that
//     ends with the input: neither may read behind it, a number that does
//     not end there is refused, and a header number is below 2^31;
//   - the fixed five-byte form of the input's first word reads back as the
//     word (its low 31 bits, all a header number holds).
#include <cstdlib>

#include "codec/container/container.h"
#include "tests/support/exact_bytes.h"
#include "format/header_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const t01test::ExactBytes bytes(std::span<const std::uint8_t>(data, size));

    const t01test::ExactBytes probe(t01::container_probe_bytes);
    for (std::size_t i = 0; i < bytes.size && i < t01::container_probe_bytes; ++i) probe.data[i] = bytes.data[i];
    const std::int32_t detected = t01::cmp_getsize(probe.data);
    if (detected < -1) std::abort();

    t01::ByteSource hdr{bytes.data, bytes.data + bytes.size};
    std::uint32_t value = 0;
    if (t01::getnum_hdr(hdr, value)) {
        if (value > 0x7fffffffu) std::abort();
        // It ends at the first byte with bit 0 set.
        for (const std::uint8_t* p = bytes.data; p + 1 < hdr.at; ++p)
            if (*p & 1) std::abort();
        if (!(hdr.at[-1] & 1)) std::abort();
    } else if (hdr.at != hdr.end) {
        std::abort();
    }

    t01::ByteSource off{bytes.data, bytes.data + bytes.size};
    while (off.at != off.end && t01::getnum_off(off, value)) {
    }

    if (bytes.size >= 4) {
        const std::uint32_t v = (std::uint32_t{bytes.data[0]} | std::uint32_t{bytes.data[1]} << 8 |
                                 std::uint32_t{bytes.data[2]} << 16 | std::uint32_t{bytes.data[3]} << 24) &
                                0x7fffffffu;
        std::uint8_t fixed[5];
        t01::hdr_fixed5(v, fixed);
        t01::ByteSource back{fixed, fixed + 5};
        std::uint32_t read = 0;
        if (!t01::getnum_hdr(back, read) || read != v || back.at != back.end) std::abort();
    }
    return 0;
}
