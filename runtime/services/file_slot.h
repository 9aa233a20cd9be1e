// One file slot: a file open for reading or writing, or the unpacked
// content of a packed file held in memory.
#pragma once

#include <cstdint>
#include <cstdio>

namespace t01 {

// Slots 0..3 are never opened; the application has 4..63.
inline constexpr int slot_count = 64;
inline constexpr int first_app_slot = 4;
inline constexpr int last_app_slot = 63;

enum class SlotState : std::int32_t { free = 0, open = 2 };

enum class SlotForm : std::uint8_t {
    none,        // free
    read_file,   // reads the file through `stream`
    write_file,  // writes the file through `output`
    content,     // reads `content` from `read_pos`
};

struct SlotOutput;

struct FileSlot {
    SlotState state;
    SlotForm form;
    std::FILE* stream;          // read_file: the open file; null otherwise
    std::uint32_t read_pos;     // content: offset of the next byte to read
    std::int32_t content_size;  // content: bytes held; 0 otherwise
    std::uint8_t* content;      // content: the unpacked bytes (malloc'd); null otherwise
    SlotOutput* output;         // write_file: the file and the bytes on their way (slot_output.h); null otherwise
};

}  // namespace t01
