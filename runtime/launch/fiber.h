// Telling AddressSanitizer that the thread moves onto the application's
// stack. Start-up announces the switch just before the launch; the first API
// call, the first of our code that runs on the new stack, completes it.
// Without the sanitizer both are empty and inline, off the API's hot path.
#pragma once

#include <cstddef>

namespace t01 {

#if defined(__SANITIZE_ADDRESS__)
void fiber_start_switch(const void* stack_bottom, std::size_t stack_size);
void fiber_finish_switch_once();
#else
inline void fiber_start_switch(const void*, std::size_t) {}
inline void fiber_finish_switch_once() {}
#endif

}  // namespace t01
