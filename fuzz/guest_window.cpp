/*
 * Stores the shared window and raises its faults.
 */
#include "fuzz/guest_window.h"

#include "runtime/api/guest_access.h"

namespace t01 {

GuestWindow guest_window{};

// Never returns to its caller.
void guest_fault() { throw guest_fault_unwind{}; }

}  // namespace t01
