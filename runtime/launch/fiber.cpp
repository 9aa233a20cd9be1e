#include "runtime/launch/fiber.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace t01 {

#if defined(__SANITIZE_ADDRESS__)

namespace {
bool switch_pending = false;
void* fake_stack = nullptr;
}  // namespace

void fiber_start_switch(const void* stack_bottom, std::size_t stack_size) {
    switch_pending = true;
    __sanitizer_start_switch_fiber(&fake_stack, stack_bottom, stack_size);
}

void fiber_finish_switch_once() {
    if (!switch_pending) return;
    switch_pending = false;
    // The runtime's own stack is never returned to, so its bounds are not kept.
    __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
}

#endif

}  // namespace t01
