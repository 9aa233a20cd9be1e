#include "packer/image_dump.h"

#include <algorithm>
#include <array>
#include <vector>

#include "codec/compact/compact_form.h"
#include "codec/container/container.h"
#include "format/image.h"
#include "format/nibble_stream.h"
#include "format/rjc.h"
#include "packer/pack_exit.h"
#include "packer/reader_fault.h"

namespace pack {

namespace {

// The name is held by reference and image_end points into the caller's image, so both must outlive
// the dump.
struct DumpState {
    t01::NibbleStream s;
    const std::uint8_t* image_end;
    const std::string& name;
    std::FILE* out;
    bool convert = true;
    // Starts at -1 because section_block adds 1 before it reads its entries, which makes the first
    // block section 0.
    std::int32_t section = -1;
    std::uint32_t code_at = 0;  // code area offset of the next code block
    std::uint32_t data_at = 0;  // data region offset of the next data block
    std::uint32_t entry = 0;
    std::uint32_t empty_data_blocks = 0;  // in the run being shown as one line
};

// The reader takes bytes beyond the image as zero nibbles; a header that
// needs them is broken, and loops over counts read from it end here.
void check_inside(DumpState& d, const char* what) {
    // Ending exactly at the image's end is fine; only a position beyond it is a fault.
    if (t01::nibble_stream_end(d.s) > d.image_end)
        fail("%s: the image ends inside %s", d.name.c_str(), what);
}

// The check follows the read, which is possible because reading past the end yields zeros. A value
// that needed such zeros is never returned.
std::uint32_t number(DumpState& d, const char* what) {
    std::uint32_t v = t01::getnum_stream(d.s, false);
    check_inside(d, what);
    return v;
}

void hex_lines(DumpState& d, const std::vector<std::uint8_t>& bytes, std::uint32_t base) {
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        std::fprintf(d.out, "    %06zx ", base + i);
        for (std::size_t k = i; k < bytes.size() && k < i + 16; ++k)
            std::fprintf(d.out, " %02x", bytes[k]);
        std::fputc('\n', d.out);
    }
}

// A run of data blocks of no bytes (the zeros of .bss, 32 to a block) is
// shown as its first block and one line for the rest.
void end_empty_run(DumpState& d) {
    // A run of one was already shown in full, so only longer ones get the extra line. data_at has
    // moved past the run by now. Calling this with no run open does nothing.
    if (d.empty_data_blocks > 1)
        std::fprintf(d.out, "  and %u more data blocks of 0 bytes, up to data offset 0x%x\n", d.empty_data_blocks - 1,
                     d.data_at);
    d.empty_data_blocks = 0;
}

// The count is in nibbles, two to a byte with the high one first: 9 then 0 gives 0x90.
void content_entry(DumpState& d) {
    std::uint32_t count = number(d, "a content block");
    if (d.section != 0 && d.section != 1) {
        std::fprintf(d.out, "  content: %u nibbles in section %d, which the loader does not place\n",
                     count, d.section);
        return;
    }
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t i = 0; i < count / 2; ++i) {
        t01::nibble_fill(d.s);
        // The high nibble is taken in a statement of its own, since C++ does not fix the order of
        // two calls inside one expression.
        std::uint8_t high = t01::nibble_consume(d.s);
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | t01::nibble_consume(d.s)));
        // Checked at byte 0 and every 4096 bytes after it, so that a huge false count ends early
        // instead of filling memory. The check after the loop covers the rest.
        if ((i & 0xfff) == 0) check_inside(d, "a content block");
    }
    check_inside(d, "a content block");
    if (d.section == 0) {
        // Converts the block in place before it is printed, so the hex lines show the converted
        // bytes.
        if (d.convert && !bytes.empty())
            t01::rjc(bytes.data(), bytes.data() + bytes.size(), 0, 0,
                     static_cast<std::int32_t>(bytes.size()), false, false);
        std::fprintf(d.out, "  code block: %zu bytes at code offset 0x%x%s, then a RET\n",
                     bytes.size(), d.code_at, d.convert ? " (jumps converted)" : "");
        hex_lines(d, bytes, d.code_at);
        // The extra 1 is the RET behind the block: 10 bytes at offset 0 put the next block at 11.
        d.code_at += static_cast<std::uint32_t>(bytes.size()) + 1;
    } else {
        // Further empty blocks are only counted. Three of them from 0x100 on print the first in
        // full, leave the count at 3 and data_at at 0x160, and end_empty_run then reports 2 more
        // up to 0x160.
        if (bytes.empty() && d.empty_data_blocks > 0) {
            ++d.empty_data_blocks;
            d.data_at += 32;
            return;
        }
        end_empty_run(d);
        if (bytes.empty()) d.empty_data_blocks = 1;
        std::fprintf(d.out, "  data block: %zu bytes at data offset 0x%x, then 32 zero bytes\n",
                     bytes.size(), d.data_at);
        hex_lines(d, bytes, d.data_at);
        d.data_at += static_cast<std::uint32_t>(bytes.size()) + 32;
    }
}

void relocation_entry(DumpState& d) {
    std::uint32_t count = number(d, "a relocation list");
    std::uint32_t base = number(d, "a relocation list");
    if (base > 1) fail("%s: relocation base kind %u (the loader stops: \"error\")", d.name.c_str(), base);
    const char* base_name = base == 0 ? "code area" : "data region";
    // The count includes the base number, so 4 means the base and three words. A count of 0 is
    // handled apart, as 0 - 1 would wrap to a huge loop.
    std::uint32_t words = count == 0 ? 0 : count - 1;
    if (words > 0 && d.section != 0 && d.section != 1)
        fail("%s: relocations in section %d (the loader stops: \"error-1\")", d.name.c_str(), d.section);
    std::fprintf(d.out, "  relocations (base %u, the %s): %u word%s in the %s\n", base, base_name,
                 words, words == 1 ? "" : "s", d.section == 0 ? "code" : "data");
    // Each number is the gap from the end of the previous word. In code, at counts bytes: gaps 2,
    // 0, 3 give offsets 0x2, 0x6, 0xd. In data it counts 4-byte words, and the same gaps give 0x8,
    // 0xc, 0x1c.
    std::uint32_t at = 0;
    for (std::uint32_t i = 0; i < words; ++i) {
        at += number(d, "a relocation list");
        std::fprintf(d.out, "    %s offset 0x%x\n", d.section == 0 ? "code" : "data",
                     d.section == 0 ? at : 4 * at);
        at += d.section == 0 ? 4 : 1;
    }
}

// The section number goes on from the previous block, including any value a section entry set
// there.
void section_block(DumpState& d, std::uint32_t index) {
    d.section += 1;
    std::uint32_t entries = number(d, "a section block");
    std::fprintf(d.out, "directive %u: section block, %u entr%s (section %d)\n", index, entries,
                 entries == 1 ? "y" : "ies", d.section);
    for (std::uint32_t i = 0; i < entries; ++i) {
        std::uint32_t tag = number(d, "a section block");
        // An entry of another kind closes a run of empty data blocks, so that its summary line is
        // printed before that entry's own.
        if (tag != t01::entry_content) end_empty_run(d);
        switch (tag) {
            case t01::entry_none:
                break;
            case t01::entry_section:
                d.section = static_cast<std::int32_t>(number(d, "a section entry"));
                std::fprintf(d.out, "  section %d\n", d.section);
                break;
            case t01::entry_ignored:
                number(d, "a section entry");
                break;
            case t01::entry_start: {
                std::uint32_t e = number(d, "a section entry");
                // Outside section 0 the value is read but has no effect. Within it the last one
                // wins, and directive_form prints it at the end.
                if (d.section == 0) {
                    d.entry = e;
                    std::fprintf(d.out, "  entry: code offset 0x%x\n", e);
                }
                break;
            }
            case t01::entry_content:
                content_entry(d);
                break;
            case t01::entry_relocations:
                relocation_entry(d);
                break;
            default:
                fail("%s: section entry tag %u (the loader stops: \"error-2\")", d.name.c_str(), tag);
        }
    }
    // Closed here so that a run never spans two section blocks.
    end_empty_run(d);
}

// header passes only counts from 1 to 0x7fffffff, so i cannot wrap. A count larger than the image
// can hold ends in number.
void directive_form(DumpState& d, std::uint32_t count) {
    std::fprintf(d.out, "form: directives (%u)\n", count);
    for (std::uint32_t i = 1; i <= count; ++i) {
        std::uint32_t tag = number(d, "a directive");
        switch (tag) {
            case t01::directive_none:
                break;
            case t01::directive_flags: {
                std::uint32_t f = number(d, "a directive");
                // Affects only the code blocks that come after this directive.
                d.convert = (f & t01::flag_no_conversion) == 0;
                std::fprintf(d.out, "directive %u: flags 0x%x: newline at exit %s, jump conversion %s\n",
                             i, f, f & t01::flag_no_newline ? "off" : "on", d.convert ? "on" : "off");
                break;
            }
            // These tags carry one value, which is read to stay in step and not shown.
            case 4: case 5: case 8: case 9: case 10: case 11:
                number(d, "a directive");
                break;
            case t01::directive_skip_values:
                t01::skip_value(d.s);  // count and values are one structured value's content
                check_inside(d, "a directive");
                break;
            case t01::directive_sections:
                section_block(d, i);
                break;
            default:
                fail("%s: directive tag %u (the loader stops: \"error-3\")", d.name.c_str(), tag);
        }
    }
    std::fprintf(d.out, "entry: code offset 0x%x\n", d.entry);
}

void simple_form(DumpState& d) {
    std::uint32_t f = number(d, "the header");
    // A two-bit field, so 0 to 3; 3 is refused before any register value is read.
    unsigned registers = (f >> t01::flag_registers_shift) & 3;
    const bool convert = (f & t01::flag_no_conversion) == 0;
    std::fprintf(d.out, "form: simple, flags 0x%x: %snewline at exit %s, jump conversion %s\n", f,
                 f & t01::flag_prefix ? "prefix call *(%esi), " : "", f & t01::flag_no_newline ? "off" : "on",
                 convert ? "on" : "off");
    if (registers == 3) fail("%s: register count 3 (the loader stops: \"reg32-init: internal error\")", d.name.c_str());
    if (registers >= 1) std::fprintf(d.out, "EAX: 0x%x\n", number(d, "the header"));
    if (registers >= 2) std::fprintf(d.out, "ECX: 0x%x\n", number(d, "the header"));
    // The code is whole bytes from the stream's end to the image's end, not nibbles. The last
    // number read was checked, so this start cannot lie beyond image_end.
    const std::uint8_t* code = t01::nibble_stream_end(d.s);
    std::vector<std::uint8_t> bytes;
    // The prefix goes in before the conversion, so it counts in the offsets and the byte total
    // like the rest of the code.
    if (f & t01::flag_prefix) bytes.assign(t01::api_call_prefix.begin(), t01::api_call_prefix.end());
    bytes.insert(bytes.end(), code, d.image_end);
    if (convert)
        t01::rjc(bytes.data(), bytes.data() + bytes.size(), 0, 0,
                 static_cast<std::int32_t>(bytes.size()), false, false);
    std::fprintf(d.out, "code: %zu bytes at code offset 0x0%s, then a RET\n", bytes.size(),
                 convert ? " (jumps converted)" : "");
    hex_lines(d, bytes, 0);
    std::fprintf(d.out, "entry: code offset 0x0\n");
}

void header(DumpState& d, std::span<const std::uint8_t> image) {
    const std::uint8_t* end = image.data() + image.size();
    // Reading starts behind the two magic bytes; dump_image has made sure that at least one more
    // byte follows.
    t01::nibble_start(d.s, image.data() + 2, end);
    std::uint32_t count = number(d, "the header");
    if (count == 0) simple_form(d);
    else if (static_cast<std::int32_t>(count) < 0)
        std::fprintf(d.out, "form: directive count 0x%x reads as negative; the loader loads nothing\n", count);
    else directive_form(d, count);
}

// The decoded size of a container, or -1 for none.
std::int32_t container_size(std::span<const std::uint8_t> file) {
    // cmp_getsize gets only a pointer and no length, so the file's first bytes are copied into a
    // buffer of the full probe size.
    std::array<std::uint8_t, t01::container_probe_bytes> probe{};  // zeros behind a short file
    std::copy_n(file.begin(), std::min(file.size(), probe.size()), probe.begin());
    return t01::cmp_getsize(probe.data());
}

}  // namespace

void dump_image(std::span<const std::uint8_t> image, const std::string& name, std::FILE* out) {
    const char* file = name.c_str();
    // What t01run unwraps or expands before it loads; its inside is for
    // another run.
    const std::int32_t inside = container_size(image);
    if (inside >= 0) {
        std::fprintf(out, "container %s: %zu bytes, method 0x%02x, holding %d bytes\n"
                          "to see inside: t01pack --unpack %s -o FILE, then t01pack --dump FILE\n",
                     file, image.size(), image[0], inside, file);
        return;
    }
    // Three bytes are needed because image[2] is read next.
    if (image.size() < 3 || !t01::has_image_magic(image.data()))
        fail("%s: not a TOMBOL01 image (no 'T' 0x01 magic)", file);
    std::fprintf(out, "image %s: %zu bytes\n", file, image.size());
    if (image[2] == t01::compact_form_marker) {
        std::fprintf(out, "form: compact (the body is compressed)\n"
                          "to see inside: t01pack --unpack %s -o FILE, then t01pack --dump FILE\n",
                     file);
        return;
    }
    DumpState d{{}, image.data() + image.size(), name, out};
    // Turns a fault in reading a number into an ordinary failure message. Lines printed before it
    // stay in the output.
    try {
        header(d, image);
    } catch (const ReaderFault& fault) {
        fail("%s: a number the loader cannot read (the loader stops: \"%s\")", file, fault.message.data());
    }
}

}  // namespace pack
