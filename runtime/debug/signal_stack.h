// The alternate stack every handler of an ending signal runs on: the
// application's stack may be what faulted, or be full.
#pragma once

namespace t01 {

// Installs the alternate signal stack; once is enough, again does nothing.
void signal_stack_install();

}  // namespace t01
