#include "packer/container_pack.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "codec/compact/compact_encoder.h"
#include "codec/compact/compact_form.h"
#include "codec/container/container.h"
#include "format/image.h"
#include "process/large_pages.h"
#include "packer/output_write.h"
#include "packer/pack_exit.h"
#include "packer/input_read.h"

namespace pack {

namespace {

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

t01::ChangePolicy parse_policy(const char* option, const char* text) {
    if (std::strcmp(text, "keep") == 0) return t01::ChangePolicy::keep;
    if (std::strcmp(text, "cycle") == 0) return t01::ChangePolicy::cycle;
    fail_usage("%s: '%s' is neither keep nor cycle", option, text);
}

t01::RangeLzOptions range_model(const ContainerOptions& o, const std::uint8_t* data, std::size_t size) {
    t01::RangeLzOptions r;
    r.policy = o.policy;
    if (o.compact && o.compact_form > 0) {
        // The model that the form nibble puts back.
        r.head = {t01::compact_type_bytes[static_cast<std::size_t>(o.compact_form)], 0, 0};
        return r;
    }
    const unsigned type = o.model_type;
    const std::uint8_t flags = static_cast<std::uint8_t>(o.model_flags >= 0 ? o.model_flags : 0x7C);
    int param = o.model_params;
    if (param < 0 && data)
        param = t01::choose_model_params(data, size, {static_cast<std::uint8_t>(type), 0, flags});
    else if (param < 0)
        param = t01::rcm_param_byte(type, 3, 0, 2);
    std::uint8_t type_byte = static_cast<std::uint8_t>(type);
    // A built-in parameter byte saves the byte in the stream.
    if (type == 1 && param == 0x5D) type_byte = 0x11;
    else if (type == 1 && param == 0x00) type_byte = 0x21;
    else if (param == 0x00) type_byte = static_cast<std::uint8_t>(0x10 | type);
    r.head = {type_byte, static_cast<std::uint8_t>(param), flags};
    return r;
}

std::vector<std::uint8_t> apply_container_options(std::vector<std::uint8_t> bytes, const ContainerOptions& o,
                                                  const std::string& input) {
    const char* in = input.c_str();
    // Only a method-0x89 stream has parameters to choose.
    const bool range_coded = o.compact ? o.compact_form <= 0 : o.method == 0x89;
    const t01::RangeLzOptions model = range_coded ? range_model(o, bytes.data(), bytes.size()) : range_model(o);
    if (o.compact) {
        if (bytes.size() < 2 || !t01::has_image_magic(bytes.data()))
            fail("%s: the compact form is for TOMBOL01 images (it does not begin with 0x54 0x01)", in);
        const unsigned form = o.compact_form > 0 ? static_cast<unsigned>(o.compact_form) : 0;
        const std::string why = t01::compact_refusal(bytes.size(), form, model);
        if (!why.empty()) fail("%s: %s", in, why.c_str());
        bytes = t01::encode_compact_image(bytes.data(), bytes.size(), form, o.level, model);
    }
    if (o.method != 0) {
        t01::EncodeOptions e;
        e.method = static_cast<t01::ContainerMethod>(o.method);
        e.level = o.level;
        e.range_lz = model;
        const std::string why = t01::encode_refusal(bytes.size(), e);
        if (!why.empty()) fail("%s: %zu bytes: %s", in, bytes.size(), why.c_str());
        bytes = t01::encode_container(bytes.data(), bytes.size(), e);
    }
    // An app file is read at start-up up to the runtime's limit: a packed
    // image that grew past it would be cut. A data file that an
    // application opens is read whole, so --data's containers may be larger.
    const bool app_file = !o.data || o.compact;
    if (app_file && bytes.size() > t01::file_read_limit)
        fail("%s: app file of %zu bytes is larger than the runtime reads (%zu)", in, bytes.size(),
             t01::file_read_limit);
    return bytes;
}

namespace {

// A buffer of n bytes that the kernel may back with 2 MiB pages: on a
// machine where faulting in 4 KiB pages is slow, the pages of an 8 MiB
// output cost as much as decoding it with method 0x83 (measured 2026-12:
// 7 ms against 0.6 ms with large pages). Its pages are asked for in one
// call rather than faulted in one by one, which matters where large pages
// do not apply: --unpack of a 1 MiB piece took 6.0 to 7.1 ms against 7.0
// to 8.4 ms, process start included (measured 2026-12, min of 21 runs).
// Up to 8 MiB only: a larger size may be a broken container's claim, whose
// pages stay unasked for until the decoder reaches them. Not cleared; the
// decoder writes all of it.
struct RawBuffer {
    static constexpr std::size_t populate_limit = 8u << 20;
    std::uint8_t* p = nullptr;
    std::size_t size = 0;
    explicit RawBuffer(std::size_t n) : p(static_cast<std::uint8_t*>(t01::map_large_aligned(n))), size(n) {
        if (!p) return;
        t01::hint_large_pages(p, size);
        t01::populate_pages(p, size, populate_limit);
    }
    ~RawBuffer() { t01::unmap_large_aligned(p, size); }
    RawBuffer(const RawBuffer&) = delete;
    RawBuffer& operator=(const RawBuffer&) = delete;
};

// The full form of a compact image, expanded in work areas of the sizes
// the loader has, so that what is written is what t01run would load.
void unpack_compact_image(const char* in, const std::uint8_t* image, std::size_t length,
                          const std::string& output) {
    if (length > t01::file_read_limit)
        fail("%s: %zu bytes, more than t01run reads of an image (%zu)", in, length, t01::file_read_limit);
    std::vector<std::uint8_t> file_buffer(t01::file_buffer_size);
    std::vector<std::uint8_t> code_buffer(t01::code_buffer_size);
    std::memcpy(file_buffer.data(), image, length);
    const t01::UnpackAreas areas{file_buffer.data(), file_buffer.size(), code_buffer.data(), code_buffer.size()};
    const t01::CompactExpansion expanded = t01::compact_expand(areas, length);
    if (expanded.fault != t01::CompactFault::none)
        fail("%s: the compact form does not expand (t01run stops: \"%s\")", in,
             t01::compact_fault_message(expanded.fault));
    write_output_file(output, file_buffer.data(), expanded.length);
}

}  // namespace

void unpack_file(const std::string& input, const std::string& output) {
    const char* in = input.c_str();
    const int fd = open(in, O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("%s: cannot open: %s", in, std::strerror(errno));
    // Container files are read whole, like every input of t01pack.
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        fail("%s: read error", in);
    }
    if (st.st_size > input_limit) {
        close(fd);
        input_too_large(in);
    }
    const std::size_t length = static_cast<std::size_t>(st.st_size);
    RawBuffer packed(length + t01::container_probe_bytes);
    if (!packed.p) fail("%s: no memory for %zu bytes", in, length);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = read(fd, packed.p + got, length - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    if (got != length) fail("%s: read error", in);
    // cmp_getsize looks at 32 bytes: zeros behind a short file.
    std::memset(packed.p + length, 0, t01::container_probe_bytes);

    const std::int32_t size = t01::cmp_getsize(packed.p);
    if (size < 0 && length > 2 && t01::has_image_magic(packed.p) &&
        packed.p[2] == t01::compact_form_marker) {
        unpack_compact_image(in, packed.p, length, output);
        return;
    }
    if (size < 0) fail("%s: not a container (nor an image in the compact form)", in);
    if (static_cast<std::uint32_t>(size) > unpack_limit)
        fail("%s: declares %d bytes, more than t01pack unpacks (%u)", in, size, unpack_limit);
    RawBuffer content(static_cast<std::size_t>(size));
    if (!content.p) fail("%s: no memory for %d bytes", in, size);
    if (t01::cmp_decode(packed.p, content.p, length) != 0)
        fail("%s: the container does not decode (method 0x%02x, %d bytes declared)", in, packed.p[0], size);

    write_output_file(output, content.p, static_cast<std::size_t>(size));
}

}  // namespace pack
