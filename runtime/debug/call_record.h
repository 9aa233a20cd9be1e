// The API call being served, as the dispatcher leaves it for the fault
// report and the trace: a few plain stores per call, no formatting.
#pragma once

#include <csignal>
#include <cstdint>

#include "runtime/launch/records.h"

namespace t01 {

struct CurrentCall {
    std::uint32_t site = 0;              // the address behind the caller's CALL
    const char* service = nullptr;       // the service being run, or null before the first
    const SavedRegisters* regs = nullptr;  // the caller's registers at the call
    volatile std::sig_atomic_t serving = 0;  // 1 while the runtime serves the call
};

extern CurrentCall current_call;

}  // namespace t01
