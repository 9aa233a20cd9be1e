// The API dispatcher: what the API entry (launch.S) calls on every API
// call, with the caller's registers as PUSHAD left them.
#pragma once

#include "runtime/launch/records.h"

namespace t01 {

extern "C" void c_api(SavedRegisters* regs);

}  // namespace t01
