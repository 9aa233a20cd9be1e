// What the services share for the whole run, and the conventions they all
// follow for results and line starts.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/api/api_stream.h"
#include "runtime/services/file_slot.h"

namespace t01 {

struct ServiceState {
    std::uint8_t last_char;      // last character text output wrote; 0 before any
    bool newline_at_exit;        // func4 ends an unfinished line first; set by the image
    std::uint32_t option_flags;  // the option bits below
    std::array<FileSlot, slot_count> file_slots;  // all free at start
};

// The bits of option_flags: the runtime's options (before the app file, or
// among the application's arguments as -t01run-lc and -t01run-noadc) and
// -usage among the application's arguments.
inline constexpr std::uint32_t option_lc = 1;
inline constexpr std::uint32_t option_noadc = 2;  // files opened for reading are not unpacked
inline constexpr std::uint32_t option_usage = 4;

extern ServiceState service_state;

// One service: reads its own parameters from the call's stream.
using ServiceHandler = void (*)(ApiStream& api, ServiceState& state);

// Writes a newline when the current output line is unfinished; the line
// is then started, so a report at the end of the run (behind func4's
// newline) does not write a second one.
void ensure_line_start(ServiceState& state);

// Stores a result by a plain result-register number: below 0 nothing,
// 0..7 a saved register, 8 and up the caller's stack word
// result_register - 8.
void store_result(ApiStream& api, std::int32_t result_register, std::uint32_t value);

}  // namespace t01
