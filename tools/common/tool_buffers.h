// The frame's input and output buffers.
//
// Every small page the kernel hands out costs a few microseconds (found,
// zeroed, charged to the process), and a run over a large input fills the
// 512 pages of the two buffers: about 2 ms, a fifth of such a run. The two
// buffers therefore lie together in one block of one large page (2 MiB, at
// a 2 MiB boundary), which a kernel with transparent huge pages backs with
// one page when asked. A large page costs as much as a few dozen small
// ones, so it is asked for only before a large input is read; without such
// pages the block is backed by small pages as before.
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
