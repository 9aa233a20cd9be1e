// The frame's input and output buffers.
//
// A run over a large input fills the 512 small pages of the two buffers,
// about 2 ms of page faults, a fifth of such a run. The two buffers
// therefore lie together in one block of one large page (2 MiB, at a 2 MiB
// boundary: process/large_pages.h), which is asked for only before a large
// input is read; otherwise small pages back the block.
#pragma once

#include <span>

namespace tools {

struct ToolBuffers {
    std::span<char> input;
    std::span<char> output;
};

// The block, allocated on the first call. Ends the run with "out of
// memory" on standard error and exit code 1 when it cannot be had.
ToolBuffers allocate_tool_buffers();

// Before the input file `name` is read: asks for the large page when the
// file is large enough to be worth it. Only a hint.
void expect_input(const ToolBuffers& buffers, const char* name);

}  // namespace tools
