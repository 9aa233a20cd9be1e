#include "tests/packer/image_reader.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "format/nibble_stream.h"
#include "format/rjc.h"

namespace packtest {

namespace {

// Turns absolute targets in the block that starts at `from` back into relative ones. Block address
// 0 and the block's own length as region make targets count from the block's start, so this has to
// run before the block's RET is appended.
void convert(std::vector<std::uint8_t>& area, std::size_t from) {
    if (area.size() == from) return;
    t01::rjc(area.data() + from, area.data() + area.size(), 0, 0,
             static_cast<std::int32_t>(area.size() - from), false, false);
}

}  // namespace

loaded_image load_image(const std::vector<std::uint8_t>& image) {
    if (image.size() < 3 || image[0] != 0x54 || image[1] != 0x01)
        throw std::runtime_error("no magic");
    loaded_image out;
    t01::NibbleStream s;
    const std::uint8_t* end = image.data() + image.size();
    t01::nibble_start(s, image.data() + 2, end);
    // The end is checked after the read, as a number's length is known only once it is decoded.
    auto num = [&] {
        std::uint32_t v = t01::getnum_stream(s, false);
        if (t01::nibble_stream_end(s) > end) throw std::runtime_error("header past the end");
        return v;
    };

    std::uint32_t count = num();
    if (count == 0) {
        out.simple = true;
        out.flags = num();
        out.newline_at_exit = (out.flags & 2) == 0;
        out.convert = (out.flags & 4) == 0;
        out.registers = (out.flags >> 3) & 3;
        if (out.registers == 3) throw std::runtime_error("reg32-init");
        if (out.registers >= 1) out.eax = num();
        if (out.registers >= 2) out.ecx = num();
        // Code starts at the next whole byte: in 54 01 09 01 20 the header is five nibbles (0, 9
        // 0, 1, 2), the spare low nibble is dropped and header_end is 5.
        const std::uint8_t* code = t01::nibble_stream_end(s);
        out.header_end = static_cast<std::size_t>(code - image.data());
        // Put in before the conversion, so stored targets count the prefix: a jump to the image's
        // first code byte has target 2.
        if (out.flags & 1) out.code = {0xFF, 0x16};
        out.code.insert(out.code.end(), code, end);
        out.stored_code.assign(code, end);
        if (out.convert) convert(out.code, 0);
        out.code.push_back(0xC3);
        out.code_blocks = 1;
        return out;
    }

    // Tag 13 adds one before its entries are read, so the first section is 0, the code, and the
    // next 1, the data, unless an entry of tag 1 sets the number.
    std::int32_t section = -1;
    for (std::uint32_t d = 0; d < count; ++d) {
        std::uint32_t tag = num();
        if (tag == 0) continue;
        if (tag == 3) {
            std::uint32_t f = num();
            out.flags = f;
            out.newline_at_exit = (f & 2) == 0;
            out.convert = (f & 4) == 0;
        } else if (tag == 4 || tag == 5 || (tag >= 8 && tag <= 11)) {
            num();
        } else if (tag == 12) {
            std::uint32_t m = num();
            for (std::uint32_t i = 0; i < m; ++i) t01::skip_value(s);
        } else if (tag == 13) {
            section += 1;
            std::uint32_t m = num();
            for (std::uint32_t e = 0; e < m; ++e) {
                std::uint32_t et = num();
                if (et == 0) continue;
                if (et == 1) section = static_cast<std::int32_t>(num());
                else if (et == 2) num();
                else if (et == 4) {
                    std::uint32_t v = num();
                    if (section == 0) out.entry = v;
                } else if (et == 20) {
                    // c counts nibbles: 37 bytes of code have c = 74.
                    std::uint32_t c = num();
                    if (section != 0 && section != 1) continue;
                    std::vector<std::uint8_t> bytes;
                    for (std::uint32_t i = 0; i < c / 2; ++i) {
                        t01::nibble_fill(s);
                        // The high nibble is read in its own statement because the operands of |
                        // have no fixed order of evaluation.
                        std::uint8_t hi = t01::nibble_consume(s);
                        bytes.push_back(static_cast<std::uint8_t>(hi << 4 | t01::nibble_consume(s)));
                        if (t01::nibble_stream_end(s) > end) throw std::runtime_error("content past the end");
                    }
                    if (section == 0) {
                        std::size_t from = out.code.size();
                        out.stored_code.insert(out.stored_code.end(), bytes.begin(), bytes.end());
                        out.code.insert(out.code.end(), bytes.begin(), bytes.end());
                        if (out.convert) convert(out.code, from);
                        out.code.push_back(0xC3);
                        out.code_blocks += 1;
                    } else {
                        out.data.insert(out.data.end(), bytes.begin(), bytes.end());
                        // An empty block still adds its 32 zeros, which makes it a cheap way to
                        // store zeros.
                        out.data.insert(out.data.end(), 32, 0);
                        out.data_blocks += 1;
                    }
                } else if (et == 25) {
                    std::uint32_t c = num();
                    std::uint32_t k = num();
                    if (k > 1) throw std::runtime_error("error");
                    std::uint32_t at = 0;
                    // c is one more than the number of words. In code each number is the gap from
                    // the end of the previous word: words at 0x0a, 0x14 and 0x19 are stored as 10,
                    // 6 and 1. In data the gaps count four-byte words, so offset 8 is stored as 2.
                    for (std::uint32_t i = 1; i < c; ++i) {
                        at += num();
                        if (section == 0) {
                            out.code_relocs.push_back({at, static_cast<int>(k)});
                            at += 4;
                        } else if (section == 1) {
                            out.data_relocs.push_back({4 * at, static_cast<int>(k)});
                            at += 1;
                        } else {
                            throw std::runtime_error("error-1");
                        }
                    }
                } else {
                    throw std::runtime_error("error-2");
                }
            }
        } else {
            throw std::runtime_error("error-3");
        }
    }
    return out;
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace packtest
