// The records shared with the machine-level pieces in launch.S: the
// launch reads the first, the API entry leaves the second for the services.
//
// LaunchRecord: the API entry and the application's start registers in
// PUSHAD order (stack_top in ESP's place). The application keeps its address
// (ESI at the entry) and calls through its first word for the whole run.
//
// SavedRegisters: the caller's registers as PUSHAD leaves them on its stack,
// lowest address first. Register r (x86 numbering: 0 EAX, 1 ECX, 2 EDX,
// 3 EBX, 4 ESP, 5 EBP, 6 ESI, 7 EDI) is word 7 - r; the caller's return word
// lies directly above word 7.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/launch/record_offsets.h"

namespace t01 {

struct LaunchRecord {
    uint32_t api_entry;  // address of the API entry
    uint32_t eax;        // start values in PUSHAD order
    uint32_t ecx;
    uint32_t edx;        // guest_memory + 0x200000
    uint32_t ebx;        // start of code_buffer
    uint32_t stack_top;  // guest_memory + 0xfff90, in ESP's place
    uint32_t ebp;
    uint32_t esi;        // the record's own address
    uint32_t edi;
};
// launch_guest reads the record by these offsets.
static_assert(offsetof(LaunchRecord, api_entry) == LAUNCH_RECORD_API_ENTRY);
static_assert(offsetof(LaunchRecord, eax) == LAUNCH_RECORD_EAX);
static_assert(offsetof(LaunchRecord, ecx) == LAUNCH_RECORD_ECX);
static_assert(offsetof(LaunchRecord, edx) == LAUNCH_RECORD_EDX);
static_assert(offsetof(LaunchRecord, ebx) == LAUNCH_RECORD_EBX);
static_assert(offsetof(LaunchRecord, stack_top) == LAUNCH_RECORD_STACK_TOP);
static_assert(offsetof(LaunchRecord, ebp) == LAUNCH_RECORD_EBP);
static_assert(offsetof(LaunchRecord, esi) == LAUNCH_RECORD_ESI);
static_assert(offsetof(LaunchRecord, edi) == LAUNCH_RECORD_EDI);
static_assert(sizeof(LaunchRecord) == LAUNCH_RECORD_SIZE);

struct SavedRegisters {
    uint32_t word[8];  // EDI, ESI, EBP, ESP, EBX, EDX, ECX, EAX
};
static_assert(sizeof(SavedRegisters) == 32, "the PUSHAD layout");

// Register r's word in the frame.
constexpr int saved_word_of(int r) { return 7 - r; }

inline uint32_t& saved_reg(SavedRegisters& regs, int r) { return regs.word[saved_word_of(r)]; }

// Where the frame's return word lies (the caller's stack word 0).
inline uintptr_t return_word_address(const SavedRegisters* regs) {
    return reinterpret_cast<uintptr_t>(regs) + sizeof(SavedRegisters);
}

}  // namespace t01
