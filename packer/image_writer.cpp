#include "packer/image_writer.h"

#include <algorithm>

#include "format/rjc.h"
#include "packer/pack_exit.h"

namespace pack {

namespace {

void number(t01::NibbleWriter& w, std::uint32_t v, const ImageOptions& o) {
    if (!t01::put_number_as(w, v, o.form)) t01::put_number(w, v);
}

// Stores code in the form that the loader's conversion (absolute to
// relative over the block, region 0 to its length) turns back into `code`.
void store_converted(std::vector<std::uint8_t>& code) {
    if (code.empty()) return;
    t01::rjc(code.data(), code.data() + code.size(), 0, 0, static_cast<std::int32_t>(code.size()),
             true, false);
}

void content(t01::NibbleWriter& w, const std::vector<std::uint8_t>& bytes, const ImageOptions& o) {
    number(w, t01::entry_content, o);
    number(w, static_cast<std::uint32_t>(2 * bytes.size()), o);
    t01::put_byte_nibbles(w, bytes);
}

// One relocation list per base kind that has words. `unit` is 1 in the code
// (offsets count bytes) and 4 in the data (they count words).
void relocation_lists(t01::NibbleWriter& w, const std::vector<RelocatedWord>& words, unsigned unit,
                      const ImageOptions& o) {
    for (std::uint8_t base : {base_code, base_data}) {
        std::vector<std::uint32_t> offsets;
        for (const RelocatedWord& r : words)
            if (r.base == base) offsets.push_back(r.offset / unit);
        if (offsets.empty()) continue;
        number(w, t01::entry_relocations, o);
        number(w, static_cast<std::uint32_t>(offsets.size() + 1), o);
        number(w, base, o);
        // Distances from the end of the previous word (words never overlap:
        // the linker refuses that).
        std::uint32_t next = 0;
        for (std::uint32_t at : offsets) {
            number(w, at - next, o);
            next = at + (unit == 1 ? 4 : 1);
        }
    }
}

unsigned list_count(const std::vector<RelocatedWord>& words) {
    bool code = false, data = false;
    for (const RelocatedWord& r : words) (r.base == base_code ? code : data) = true;
    return unsigned{code} + unsigned{data};
}

std::vector<std::uint8_t> finish(const t01::NibbleWriter& w) {
    std::vector<std::uint8_t> image(t01::image_magic.begin(), t01::image_magic.end());
    image.insert(image.end(), w.bytes.begin(), w.bytes.end());
    if (image.size() > image_limit)
        fail("image of %zu bytes is larger than the runtime reads (%zu)", image.size(), image_limit);
    return image;
}

}  // namespace

ZeroTail zero_tail(const std::vector<std::uint8_t>& data) {
    constexpr std::size_t pad = t01::data_block_padding;
    ZeroTail t{0, 0, 0};
    while (t.zeros < data.size() && data[data.size() - 1 - t.zeros] == 0) ++t.zeros;
    if (t.zeros >= pad) {
        t.empty_blocks = (t.zeros - pad) / pad;
        t.stored_bytes = (t.zeros - pad) % pad;
    }
    return t;
}

std::size_t zero_tail_cost(const ZeroTail& t) {
    constexpr std::size_t empty_block_nibbles = 3;  // the tag 20 in two nibbles, the count 0 in one
    return t.stored_bytes + (t.empty_blocks * empty_block_nibbles + 1) / 2;
}

std::vector<std::uint8_t> directive_image(const LinkedProgram& p, const ImageOptions& o) {
    if (p.code.empty()) fail("no code to pack (no .text section with contents)");
    std::vector<std::uint8_t> code = p.code;
    if (o.convert) store_converted(code);

    const ZeroTail tail = zero_tail(p.data);
    std::vector<std::uint8_t> data(p.data.begin(), p.data.end() - static_cast<std::ptrdiff_t>(tail.zeros - tail.stored_bytes));
    const bool has_data = !p.data.empty() || !p.data_relocs.empty();

    std::uint32_t flags =
        (o.newline_at_exit ? 0 : t01::flag_no_newline) | (o.convert ? 0 : t01::flag_no_conversion);
    t01::NibbleWriter w;
    number(w, (flags ? 1u : 0u) + 1u + (has_data ? 1u : 0u), o);
    if (flags) {
        number(w, t01::directive_flags, o);
        number(w, flags, o);
    }

    number(w, t01::directive_sections, o);
    number(w, (p.entry ? 1 : 0) + 1 + list_count(p.code_relocs), o);
    if (p.entry) {
        number(w, t01::entry_start, o);
        number(w, p.entry, o);
    }
    content(w, code, o);
    relocation_lists(w, p.code_relocs, 1, o);

    if (has_data) {
        number(w, t01::directive_sections, o);
        number(w, static_cast<std::uint32_t>(1 + tail.empty_blocks + list_count(p.data_relocs)), o);
        content(w, data, o);
        for (std::size_t i = 0; i < tail.empty_blocks; ++i) content(w, {}, o);
        relocation_lists(w, p.data_relocs, 4, o);
    }
    return finish(w);
}

std::vector<std::uint8_t> simple_image(const std::vector<std::uint8_t>& code, const ImageOptions& o) {
    if (code.empty()) fail("no code to pack");
    // The conversion at load covers the prefix too, so the stored form is
    // computed with it in place. Its two bytes are never part of a
    // candidate, so they come out as they went in.
    std::vector<std::uint8_t> loaded;
    if (o.prefix) loaded.assign(t01::api_call_prefix.begin(), t01::api_call_prefix.end());
    loaded.insert(loaded.end(), code.begin(), code.end());
    if (o.convert) store_converted(loaded);

    std::uint32_t flags = (o.prefix ? t01::flag_prefix : 0) | (o.newline_at_exit ? 0 : t01::flag_no_newline) |
                          (o.convert ? 0 : t01::flag_no_conversion) |
                          static_cast<std::uint32_t>(o.start_registers) << t01::flag_registers_shift;
    t01::NibbleWriter w;
    number(w, 0, o);
    number(w, flags, o);
    if (o.start_registers >= 1) number(w, o.eax, o);
    if (o.start_registers >= 2) number(w, o.ecx, o);
    // The code starts at the first byte of which no nibble was read; a low
    // nibble left in the last header byte is never read.
    w.half = false;
    w.bytes.insert(w.bytes.end(), loaded.begin() + (o.prefix ? 2 : 0), loaded.end());
    return finish(w);
}

}  // namespace pack
