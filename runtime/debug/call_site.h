// Where a call into nowhere came from.
//
// When the application jumps to an address where no code is, the fault
// report can say which call sent it there, if one did: a call leaves its
// return address at ESP, and the processor faults on fetching the target's
// first instruction, before anything else has run. So the word at ESP is a
// return address if the bytes just before it in the application's memory
// are a call instruction whose target, worked out from the registers as
// they are at the fault (ESP as it was before the call pushed the word),
// is the address that faulted. A jmp or a ret to a wild address leaves
// some other word at ESP, often a return address of an earlier call, but
// that call's target is somewhere else, and nothing is claimed.
//
// Only the application's areas (its code and guest memory) are read, so
// the search is safe in the fault handler.
#pragma once

#include <cstdint>

namespace t01 {

// The eight general registers at the fault in x86 order (EAX, ECX, EDX,
// EBX, ESP, EBP, ESI, EDI).
struct FaultRegisters {
    std::uint32_t reg[8];
};

// The return address of the call that transferred to `target` (the word at
// ESP), or 0 when no call did, as far as the words at ESP tell.
std::uint32_t calling_site(const FaultRegisters& at_fault, std::uint32_t target);

}  // namespace t01
