// The application's memory in the targets built with T01_GUEST_WINDOW (see
// runtime/api/guest_access.h): the target sets `guest_window` to its
// buffer, and an access outside it throws guest_fault_unwind, which the
// target catches to end the case.
#pragma once

namespace t01 {

struct guest_fault_unwind {};

}  // namespace t01
