// Method selection and the options that precede each method's data (their
// layout is in container.h).
#include "codec/container/container.h"
#include "codec/range_lz/rcm_decode.h"
#include "format/header_number.h"

namespace t01 {

namespace {

std::uint32_t size_class(std::uint32_t options) { return (options >> option_size_class_shift) & 15; }

// Class 0 allows 256 bytes, class 3 allows 2048, and class 15, the highest, allows 8 MiB.
bool fits_class(std::uint32_t size, std::uint32_t options) {
    return size <= (std::uint32_t{1} << (8 + size_class(options)));
}

bool skip_number(ByteSource& src) {
    std::uint32_t ignored;
    return getnum_hdr(src, ignored);
}

// Options and reserved number of methods 0x83 and 0x85.
bool byte_lz_prefix(ByteSource& src, std::uint32_t size) {
    // Each read advances src, so the order must match the encoder's: options, the number to skip
    // if announced, then the reserved number. On success src stands at the method's first data
    // byte.
    std::uint32_t options;
    if (!getnum_hdr(src, options)) return false;
    if (!fits_class(size, options) || !(options & option_set) || (options & option_reserved))
        return false;
    if ((options & option_skip) && !skip_number(src)) return false;
    std::uint32_t reserved;
    return getnum_hdr(src, reserved) && reserved == 0;
}

int decode_range_lz(ByteSource src, std::uint8_t* dst, std::uint32_t size) {
    std::uint32_t options;
    if (!getnum_hdr(src, options)) return -1;
    if (!(options & option_set)) {
        // A type byte reads as a one-byte options number with bit 0 clear.
        --src.at;
    } else {
        if (options & option_reserved) return -1;
        // Unlike in byte_lz_prefix, class 0 sets no bound here, and the skip bit then has no
        // effect: the next byte goes straight to rcm_decode.
        if (size_class(options) != 0) {
            if (!fits_class(size, options)) return -1;
            if ((options & option_skip) && !skip_number(src)) return -1;
        }
    }
    return rcm_decode(src, dst, size) == 0 ? 0 : -1;
}

}  // namespace

int cmp_decode(const std::uint8_t* src, std::uint8_t* dst, std::size_t src_len) {
    return cmp_decode(src, dst, src_len, byte_lz_copy_here());
}

// Checks the method byte but not the signature, which cmp_getsize compares. The source cursor
// passes from the size number through the method's options to its decoder, with the source end
// fixed throughout. `copy` matters only to methods 0x83 and 0x85.
int cmp_decode(const std::uint8_t* src, std::uint8_t* dst, std::size_t src_len, ByteLzCopy copy) {
    if (src_len <= container_size_at || !is_container_method(src[0])) return -1;
    ByteSource in{src + container_size_at, src + src_len};
    std::uint32_t size;
    if (!getnum_hdr(in, size)) return -1;
    // An empty container ends after its size number, so no options may be demanded of it.
    if (size == 0) return 0;
    switch (static_cast<ContainerMethod>(src[0])) {
    case ContainerMethod::nibble_lz:
        return byte_lz_prefix(in, size) ? decode_nibble_lz(in, dst, size, copy) : -1;
    case ContainerMethod::reservoir_lz:
        return byte_lz_prefix(in, size) ? decode_reservoir_lz(in, dst, size, copy) : -1;
    case ContainerMethod::range_lz:
        return decode_range_lz(in, dst, size);
    }
    return -1;
}

}  // namespace t01
