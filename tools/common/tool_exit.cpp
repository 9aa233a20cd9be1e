#include "tools/common/tool_exit.h"

#include "output/exit_flushed.h"

namespace tools {

void tool_exit(int status) { output::exit_flushed(status, "fwrite error: "); }

}  // namespace tools
