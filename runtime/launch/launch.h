// The machine-level pieces in launch.S, as C++ sees them (the file's
// opening comment describes them). The API entry calls `c_api`, which the
// services define (services/dispatcher.h); t01run links both.
#pragma once

#include <cstdint>

#include "runtime/launch/record_offsets.h"
#include "runtime/launch/records.h"

namespace t01 {

// The exit stub's length in bytes, the parameters of its call included.
inline constexpr std::uint32_t exit_stub_size = EXIT_STUB_SIZE;

extern "C" {
// Enters the application; never comes back.
[[noreturn]] void launch_guest(const LaunchRecord* record);
// The API entry: only its address is used from C++.
void api_entry();
// The exit stub's first byte.
extern const unsigned char exit_stub[];
}

}  // namespace t01
