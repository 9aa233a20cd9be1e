#include "tools/common/tool_buffers.h"

#include <cstdio>
#include <sys/stat.h>

#include "process/large_pages.h"
#include "tools/common/frame.h"
#include "tools/common/tool_exit.h"

namespace tools {

static_assert(input_buffer_size + output_buffer_size == t01::large_page_size);

ToolBuffers allocate_tool_buffers() {
    // Allocated once and held until the process ends; an in-process test
    // that runs the frame again gets the same block.
    static char* const block = static_cast<char*>(t01::map_large_aligned(t01::large_page_size));
    if (!block) {
        std::fputs("out of memory\n", stderr);
        tool_exit(1);
    }
    return {{block, input_buffer_size}, {block + input_buffer_size, output_buffer_size}};
}

void expect_input(const ToolBuffers& buffers, const char* name) {
    struct stat st;
    if (::stat(name, &st) == 0 && S_ISREG(st.st_mode))
        t01::hint_large_pages_for_input(buffers.input.data(), t01::large_page_size,
                                        static_cast<std::uint64_t>(st.st_size));
}

}  // namespace tools
