/*
 * Rewrites the app file's bytes in place before loading, using the code area as scratch space for
 * a container; a container that fails leaves the input as it was, while a compact image that fails
 * ends the process.
 */
#include "runtime/image_unpack.h"

#include <algorithm>
#include <cstring>

#include "codec/container/container.h"
#include "runtime/end/process_end.h"
#include "format/image.h"

namespace t01 {

std::size_t unwrap_container(const UnpackAreas& areas, std::size_t length) {
    // cmp_getsize looks at 32 bytes: a size number that runs past the
    // bytes read must meet zeros, which never end it.
    const std::size_t clear_end = std::min(areas.file_capacity, length + container_probe_bytes);
    std::memset(areas.file_buffer + length, 0, clear_end - length);

    const std::int32_t size = cmp_getsize(areas.file_buffer);
    if (size < 1) return length;
    const std::size_t decoded = static_cast<std::size_t>(size);
    // Both buffers must hold the result, as it is decoded into one and copied to the other, with
    // the read-ahead room kept free.
    if (decoded > areas.code_capacity || decoded > areas.file_capacity - read_ahead_room)
        return length;
    // Decoding away from file_buffer keeps the original bytes intact if it fails halfway.
    if (cmp_decode(areas.file_buffer, areas.code_buffer, length) != 0) return length;
    std::memcpy(areas.file_buffer, areas.code_buffer, decoded);
    return decoded;
}

std::size_t expand_compact(const UnpackAreas& areas, std::size_t length) {
    const CompactExpansion expanded = compact_expand(areas, length);
    if (expanded.fault != CompactFault::none) fatal_line(compact_fault_message(expanded.fault));
    return expanded.length;
}

}  // namespace t01
