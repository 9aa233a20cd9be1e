// The section loader of the TOMBOL01 image (the header's grammar is in
// format/image.h): code blocks go one after another into code_buffer, each
// followed by a RET (0xC3); data blocks from guest_memory + 0x100000.
//
// Refusals of our own, each one line and status 1, before anything runs:
// code or data that does not fit its area, a relocation whose word lies
// outside what has been loaded so far, a header item (a number, a content
// block, a relocation list, skipped values) that runs past the end of the
// image, an image without code, and an entry offset outside the code. The
// image's end is the stream's limit, so the header is never read from what
// lies behind the image in its buffer (a file cut inside a block would
// otherwise run the zeros behind it). The simple form has no length: its
// code is everything from the end of its header to the end of the image.
// The generic skip rule decides what a content block's nibbles are: an odd
// last nibble is consumed and dropped, and a block in a section above 1 is
// consumed without being placed.
#include "runtime/loader/load_sections.h"

#include <cstring>

#include "runtime/end/process_end.h"
#include "format/image.h"
#include "format/rjc.h"
#include "runtime/loader/work_areas.h"

namespace t01 {

namespace {

constexpr std::uint8_t ret_opcode = 0xc3;
constexpr std::uint32_t zeroed_guest_start = 32;

struct Loader {
    NibbleStream& s;
    std::uint8_t* code;        // code_buffer
    std::uint32_t code_size;
    std::uint32_t code_used;   // bytes written, RETs included
    std::uint32_t image_code;  // code bytes taken from the image
    std::uint8_t* data;        // the data region, guest_memory + 0x100000
    std::uint32_t data_room;   // bytes from there to the end of guest_memory
    std::uint32_t data_used;
    bool convert;
    std::int32_t section;
    std::uint32_t entry;
};

constexpr char too_short[] = "load_sections: image too short";

// After each item of the header: it must have ended within the image. Past
// the limit the stream reads zeros, so an item that ran over it is refused
// before its value is used.
void within_image(const NibbleStream& s) {
    if (nibbles_before_limit(s) < 0) fatal_line(too_short);
}

std::uint32_t number(NibbleStream& s) {
    std::uint32_t v = getnum_stream(s, false);
    within_image(s);
    return v;
}

std::uint8_t take_byte(NibbleStream& s) {
    nibble_fill(s);
    std::uint8_t hi = nibble_consume(s);
    std::uint8_t lo = nibble_consume(s);
    return static_cast<std::uint8_t>(hi << 4 | lo);
}

void content_block(Loader& ld, std::uint32_t nibbles) {
    std::uint32_t bytes = nibbles / 2;
    if (nibbles > nibbles_before_limit(ld.s)) fatal_line(too_short);

    if (ld.section == 0) {
        if (std::uint64_t{ld.code_used} + bytes + 1 > ld.code_size) fatal_line("load_sections: code does not fit");
        std::uint8_t* block = ld.code + ld.code_used;
        nibble_take_bytes(ld.s, block, bytes);
        if (ld.convert) rjc(block, block + bytes, 0, 0, static_cast<std::int32_t>(bytes), false);
        block[bytes] = ret_opcode;
        ld.code_used += bytes + 1;
        ld.image_code += bytes;
    } else if (ld.section == 1) {
        if (std::uint64_t{ld.data_used} + bytes + data_block_padding > ld.data_room)
            fatal_line("load_sections: data does not fit");
        std::uint8_t* block = ld.data + ld.data_used;
        nibble_take_bytes(ld.s, block, bytes);
        std::memset(block + bytes, 0, data_block_padding);
        ld.data_used += bytes + data_block_padding;
    } else {
        for (std::uint32_t i = 0; i < bytes; ++i) take_byte(ld.s);
    }
    if (nibbles & 1) {
        nibble_fill(ld.s);
        nibble_consume(ld.s);
    }
}

void relocation_list(Loader& ld, std::int32_t count) {
    std::uint32_t kind = number(ld.s);
    if (kind > 1) fatal_line("error");
    const std::uint32_t base = static_cast<std::uint32_t>(
        reinterpret_cast<std::uintptr_t>(kind == 0 ? ld.code : ld.data));

    // The running offset is a 32-bit sum, so a distance that reads as
    // negative goes back: two relocated words that overlap, or the same
    // word twice, are written that way. Each word is checked on its own.
    std::uint32_t d = 0;
    for (std::int32_t i = 1; i < count; ++i) {
        d += number(ld.s);
        std::uint8_t* word;
        if (ld.section == 0) {
            if (std::uint64_t{d} + 4 > ld.code_used) fatal_line("load_sections: relocation outside the code");
            word = ld.code + d;
            d += 4;
        } else if (ld.section == 1) {
            if (4 * std::uint64_t{d} + 4 > ld.data_used) fatal_line("load_sections: relocation outside the data");
            word = ld.data + 4 * std::uint64_t{d};
            d += 1;
        } else {
            fatal_line("error-1");
        }
        std::uint32_t v;
        std::memcpy(&v, word, 4);
        v += base;
        std::memcpy(word, &v, 4);
    }
}

void section_block(Loader& ld) {
    std::int32_t entries = static_cast<std::int32_t>(number(ld.s));
    for (std::int32_t j = 0; j < entries; ++j) {
        switch (number(ld.s)) {
            case entry_none:
                break;
            case entry_section:
                ld.section = static_cast<std::int32_t>(number(ld.s));
                break;
            case entry_ignored:
                number(ld.s);
                break;
            case entry_start: {
                std::uint32_t e = number(ld.s);
                if (ld.section == 0) ld.entry = e;
                break;
            }
            case entry_content:
                content_block(ld, number(ld.s));
                break;
            case entry_relocations:
                relocation_list(ld, static_cast<std::int32_t>(number(ld.s)));
                break;
            default:
                fatal_line("error-2");
        }
    }
}

void directive_form(Loader& ld, std::int32_t directives, bool& newline_at_exit) {
    for (std::int32_t i = 0; i < directives; ++i) {
        switch (number(ld.s)) {
            case directive_none:
                break;
            case directive_flags: {
                std::uint32_t f = number(ld.s);
                newline_at_exit = (f & flag_no_newline) == 0;
                ld.convert = (f & flag_no_conversion) == 0;
                break;
            }
            case 4: case 5: case 8: case 9: case 10: case 11:
                number(ld.s);
                break;
            case directive_skip_values: {
                std::int32_t m = static_cast<std::int32_t>(number(ld.s));
                for (std::int32_t j = 0; j < m; ++j) {
                    skip_value(ld.s);
                    within_image(ld.s);
                }
                break;
            }
            case directive_sections:
                // Data is only written inside section blocks, so the data
                // position, which the first of them moves to the data region,
                // simply counts from there.
                ld.section += 1;
                section_block(ld);
                break;
            default:
                fatal_line("error-3");
        }
    }
}

void simple_form(Loader& ld, const std::uint8_t* image_end, LaunchRecord& record, bool& newline_at_exit) {
    std::uint32_t f = number(ld.s);
    newline_at_exit = (f & flag_no_newline) == 0;
    ld.convert = (f & flag_no_conversion) == 0;
    std::uint32_t registers = (f >> flag_registers_shift) & 3;
    if (registers == 3) fatal_line("reg32-init: internal error");
    if (registers >= 1) record.eax = number(ld.s);
    if (registers == 2) record.ecx = number(ld.s);

    // The code begins at the first byte of which no nibble was consumed; a
    // low nibble left in the last header byte is dropped.
    const std::uint8_t* code_start = nibble_stream_end(ld.s);
    std::uint32_t bytes = code_start < image_end ? static_cast<std::uint32_t>(image_end - code_start) : 0;
    std::uint32_t prefix = (f & flag_prefix) ? api_call_prefix.size() : 0;
    if (std::uint64_t{prefix} + bytes + 1 > ld.code_size) fatal_line("load_sections: code does not fit");

    if (prefix) std::memcpy(ld.code, api_call_prefix.data(), prefix);
    if (bytes) std::memcpy(ld.code + prefix, code_start, bytes);
    std::uint32_t written = prefix + bytes;
    if (ld.convert) rjc(ld.code, ld.code + written, 0, 0, static_cast<std::int32_t>(written), false);
    ld.code[written] = ret_opcode;
    ld.code_used = written + 1;
    ld.image_code = bytes;
}

}  // namespace

std::uint32_t load_sections(NibbleStream& stream, const std::uint8_t* image_end,
                            const LoadTarget& target, LaunchRecord& record,
                            bool& newline_at_exit) {
    std::memset(target.guest_memory, 0, zeroed_guest_start);

    Loader ld{stream,
              target.code_buffer,
              target.code_size,
              0,
              0,
              target.guest_memory + guest_data,
              target.guest_size - guest_data,
              0,
              true,
              -1,
              0};

    std::int32_t directives = static_cast<std::int32_t>(number(stream));
    if (directives == 0)
        simple_form(ld, image_end, record, newline_at_exit);
    else
        directive_form(ld, directives, newline_at_exit);  // a negative count reads no directive

    // Nothing from the image to run: refused rather than entered.
    if (ld.image_code == 0) fatal_line("load_sections: no code");
    if (ld.entry >= ld.code_used) fatal_line("load_sections: entry outside the code");
    return ld.entry;
}

}  // namespace t01
