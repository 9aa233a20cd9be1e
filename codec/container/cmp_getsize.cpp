/*
 * Recognises a container and reads its decoded size without decoding anything; cmp_decode shares
 * the method test.
 */
#include "codec/container/container.h"
#include "format/header_number.h"

#include <cstring>

namespace t01 {

bool is_container_method(std::uint8_t byte) {
    return byte == static_cast<std::uint8_t>(ContainerMethod::nibble_lz) ||
           byte == static_cast<std::uint8_t>(ContainerMethod::reservoir_lz) ||
           byte == static_cast<std::uint8_t>(ContainerMethod::range_lz);
}

std::int32_t cmp_getsize(const std::uint8_t* data) {
    if (std::memcmp(data + container_signature_at, container_signature.data(),
                    container_signature.size()) != 0)
        return -1;
    if (!is_container_method(data[0])) return -1;
    // The end is the probe length, not the data's real end, so zero padding after short data keeps
    // an unfinished size number from being accepted.
    ByteSource size{data + container_size_at, data + container_probe_bytes};
    std::uint32_t value;
    if (!getnum_hdr(size, value)) return -1;
    return static_cast<std::int32_t>(value);
}

}  // namespace t01
