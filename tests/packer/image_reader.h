// A test's view of an image: the header read with the shared nibble
// reader the way the loader reads it, and the code and data areas as the
// loader fills them (jumps converted, relocation bases not added; the
// relocated words are listed instead).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace packtest {

struct loaded_image {
    bool simple = false;
    std::uint32_t flags = 0;  // the simple form's flags, or the flags directive's
    int registers = 0;
    std::uint32_t eax = 0;
    std::uint32_t ecx = 0;
    bool convert = true;
    bool newline_at_exit = true;
    std::vector<std::uint8_t> code;         // code area, each block followed by its RET
    std::vector<std::uint8_t> stored_code;  // the code blocks as the image holds them
    std::vector<std::uint8_t> data;         // data region, 32 zeros behind each block
    std::vector<std::pair<std::uint32_t, int>> code_relocs;  // byte offset, base kind
    std::vector<std::pair<std::uint32_t, int>> data_relocs;  // byte offset, base kind
    std::uint32_t entry = 0;
    int code_blocks = 0;
    int data_blocks = 0;
    std::size_t header_end = 0;  // simple form: image offset of the code
};

// Throws std::runtime_error for an image the loader would refuse.
loaded_image load_image(const std::vector<std::uint8_t>& image);

std::vector<std::uint8_t> read_bytes(const std::string& path);

}  // namespace packtest
