#include "image_unpack.h"

#include "codec/container/container.h"
#include "format/header_number.h"
#include "end/process_end.h"

#include <algorithm>
#include <cstring>

namespace t01 {

namespace {

constexpr const char* unknown_format = "Unknown .t01 format";
constexpr const char* broken_format = "Broken .t01 format";

// The type byte that the low nibble of image byte 3 selects (0: none).
constexpr std::uint8_t compact_type_byte[4] = {0x00, 0x15, 0x19, 0x21};

// The compact header behind the marker.
struct compact_head {
    std::uint32_t type_index;    // low nibble of byte 3
    std::uint32_t decoded_size;  // size code + 4
    std::size_t payload_at;      // image offset of the payload
};

compact_head read_compact_head(const std::uint8_t* image, std::size_t length) {
    if (length < 4) fatal_line(broken_format);
    const std::uint32_t form = image[3];
    if ((form >> 4) != 1 || (form & 0x0F) > 3) fatal_line(unknown_format);
    if (length < 5) fatal_line(broken_format);
    const std::uint32_t b = image[4];
    std::size_t code_length;
    std::uint32_t value;
    if (b < 0x80) {
        code_length = 1;
        value = b;
    } else if (b < 0xC0) {
        code_length = 2;
        value = b & 0x3F;
    } else if (b < 0xE0) {
        code_length = 3;
        value = b & 0x1F;
    } else if (b < 0xF0) {
        code_length = 4;
        value = b & 0x0F;
    } else {
        fatal_line(unknown_format);
    }
    if (length - 4 < code_length) fatal_line(broken_format);
    for (std::size_t i = 1; i < code_length; ++i) value = (value << 8) | image[4 + i];
    return {form & 0x0F, value + 4, 4 + code_length};
}

}  // namespace

std::size_t unwrap_container(const unpack_areas& areas, std::size_t length) {
    // cmp_getsize looks at 32 bytes: a size number that runs past the
    // bytes read must meet zeros, which never end it.
    const std::size_t clear_end = std::min(areas.file_capacity, length + container_probe_bytes);
    std::memset(areas.file_buffer + length, 0, clear_end - length);

    const std::int32_t size = cmp_getsize(areas.file_buffer);
    if (size < 1) return length;
    const std::size_t decoded = static_cast<std::size_t>(size);
    if (decoded > areas.code_capacity || decoded > areas.file_capacity - read_ahead_room)
        return length;
    if (cmp_decode(areas.file_buffer, areas.code_buffer, length) != 0) return length;
    std::memcpy(areas.file_buffer, areas.code_buffer, decoded);
    return decoded;
}

std::size_t expand_compact(const unpack_areas& areas, std::size_t length) {
    const compact_head head = read_compact_head(areas.file_buffer, length);
    if (head.decoded_size > areas.file_capacity - read_ahead_room - 2) fatal_line(broken_format);

    const std::uint8_t type_byte = compact_type_byte[head.type_index];
    const std::size_t head_length = container_size_at + 5 + (type_byte ? 1 : 0);
    const std::size_t payload_length = length - head.payload_at;
    if (payload_length > areas.code_capacity - head_length) fatal_line(broken_format);

    std::uint8_t* out = areas.code_buffer;
    *out++ = static_cast<std::uint8_t>(container_method::range_lz);
    out = std::copy(container_signature.begin(), container_signature.end(), out);
    hdr_fixed5(head.decoded_size, out);
    out += 5;
    if (type_byte) *out++ = type_byte;
    std::memcpy(out, areas.file_buffer + head.payload_at, payload_length);

    if (cmp_decode(areas.code_buffer, areas.file_buffer + 2, head_length + payload_length) != 0)
        fatal_line(broken_format);
    return 2 + head.decoded_size;
}

}  // namespace t01
