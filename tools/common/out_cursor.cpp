#include "tools/common/out_cursor.h"

#include <cstdio>

#include "tools/common/tool_exit.h"

namespace tools {

void output_full(const OutCursor& out) {
    std::fprintf(stderr, "too large output: over %zu bytes\n",
                 static_cast<std::size_t>(out.end - out.begin));
    tool_exit(1);
}

}  // namespace tools
