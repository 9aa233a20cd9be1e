#include "tools/common/tool_buffers.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/stat.h>

#include "tools/common/frame.h"
#include "tools/common/tool_exit.h"

namespace tools {

namespace {

// The large page of x86, and the inputs above which it is cheaper than the
// small pages they fill (the input takes a page per 4 KiB, the output about
// as many; a large page costs about 40 small ones).
constexpr std::size_t large_page = 0x200000;
constexpr off_t large_page_input_min = 0x20000;
static_assert(input_buffer_size + output_buffer_size == large_page);

}  // namespace

ToolBuffers allocate_tool_buffers() {
    // Allocated once and held until the process ends; an in-process test
    // that runs the frame again gets the same block.
    static char* const block = static_cast<char*>(std::aligned_alloc(large_page, large_page));
    if (!block) {
        std::fputs("out of memory\n", stderr);
        tool_exit(1);
    }
    return {{block, input_buffer_size}, {block + input_buffer_size, output_buffer_size}};
}

void expect_input(const ToolBuffers& buffers, const char* name) {
    struct stat st;
    if (::stat(name, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= large_page_input_min)
        ::madvise(buffers.input.data(), large_page, MADV_HUGEPAGE);
}

}  // namespace tools
