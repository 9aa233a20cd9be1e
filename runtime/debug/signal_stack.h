// What every handler of an ending signal shares: the alternate stack it
// runs on (the application's stack may be what faulted, or be full) and
// the way it ends, raising the signal again with its default action so
// that whoever started the runtime sees the real cause.
#pragma once

namespace t01 {

// Installs the alternate signal stack; once is enough, again does nothing.
void signal_stack_install();

// Restores the default action of `sig`, unblocks it and raises it.
// Async-signal-safe.
void raise_default(int sig);

}  // namespace t01
