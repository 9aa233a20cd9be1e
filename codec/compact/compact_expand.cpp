/*
 * Turns a compact image back into a full one inside its own buffer. read_compact_head parses the
 * form byte and size code, then compact_expand writes an ordinary container header and the payload
 * into code_buffer and lets cmp_decode unpack that over file_buffer from offset 2. The detour
 * through code_buffer is what makes this possible, since the output overwrites the compressed
 * bytes.
 */
#include "codec/compact/compact_form.h"

#include <algorithm>
#include <cstring>

#include "codec/container/container.h"
#include "format/header_number.h"
#include "format/image.h"

namespace t01 {

namespace {

// The compact header behind the marker.
struct CompactHead {
    CompactFault fault;
    std::uint32_t type_index;    // low nibble of byte 3
    std::uint32_t decoded_size;  // size code + 4
    std::size_t payload_at;      // image offset of the payload
};

CompactHead read_compact_head(const std::uint8_t* image, std::size_t length) {
    CompactHead head{CompactFault::broken, 0, 0, 0};
    if (length < 4) return head;
    const std::uint32_t form = image[3];
    // Tested before byte 4 is required, so a 4-byte image with a bad form byte is reported as
    // unknown, not as broken.
    if ((form >> 4) != 1 || (form & 0x0F) > 3) return {CompactFault::unknown_form, 0, 0, 0};
    if (length < 5) return head;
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
        return {CompactFault::unknown_form, 0, 0, 0};
    }
    if (length - 4 < code_length) return head;
    // Bytes 0x92 0x34 start with value 0x12 and end with 0x1234, giving a decoded size of 0x1238.
    for (std::size_t i = 1; i < code_length; ++i) value = (value << 8) | image[4 + i];
    return {CompactFault::none, form & 0x0F, value + 4, 4 + code_length};
}

}  // namespace

const char* compact_fault_message(CompactFault fault) {
    return fault == CompactFault::unknown_form ? "Unknown .t01 format" : "Broken .t01 format";
}

CompactExpansion compact_expand(const UnpackAreas& areas, std::size_t length) {
    constexpr CompactExpansion broken{0, CompactFault::broken};
    const CompactHead head = read_compact_head(areas.file_buffer, length);
    if (head.fault != CompactFault::none) return {0, head.fault};
    if (head.decoded_size > areas.file_capacity - read_ahead_room - 2) return broken;

    const std::uint8_t type_byte = compact_type_bytes[head.type_index];
    // The size number is written at a fixed five bytes, so the header takes 21 bytes, or 22 with a
    // restored type byte; otherwise the payload's first byte is the type byte.
    const std::size_t head_length = container_size_at + 5 + (type_byte ? 1 : 0);
    const std::size_t payload_length = length - head.payload_at;
    if (payload_length > areas.code_capacity - head_length) return broken;

    std::uint8_t* out = areas.code_buffer;
    *out++ = static_cast<std::uint8_t>(ContainerMethod::range_lz);
    out = std::copy(container_signature.begin(), container_signature.end(), out);
    hdr_fixed5(head.decoded_size, out);
    out += 5;
    if (type_byte) *out++ = type_byte;
    std::memcpy(out, areas.file_buffer + head.payload_at, payload_length);

    // A failure here can leave file_buffer partly overwritten behind the magic, so the compact
    // image cannot be expanded again from it.
    if (cmp_decode(areas.code_buffer, areas.file_buffer + 2, head_length + payload_length) != 0) return broken;
    return {2 + head.decoded_size, CompactFault::none};
}

}  // namespace t01
