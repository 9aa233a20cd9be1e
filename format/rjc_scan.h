// How the jump filter finds its candidates.
//
// In i386 code about one byte in thirty starts a candidate (E8, E9, or 0F
// followed by 80..8F), so most of the filter's time went into looking at
// bytes only to pass over them. `next_candidate` passes over them sixteen
// at a time with SSE2 where the processor has it (every x86 processor of
// this century; the check is made on each call) and one at a time
// otherwise. Both answer the same position; the tests compare them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace t01 {

// The first position p in [q, length) of `block` at which a candidate
// starts, its whole operand inside the block (E8 or E9 with p + 4 below
// length, 0F 8x with p + 5 below length); `length` when there is none.
std::size_t next_candidate(const std::uint8_t* block, std::size_t q, std::size_t length);

// The two ways of finding it.
std::size_t next_candidate_bytewise(const std::uint8_t* block, std::size_t q, std::size_t length);
bool has_wide_scan();
// Only where has_wide_scan() answers true.
std::size_t next_candidate_wide(const std::uint8_t* block, std::size_t q, std::size_t length);

}  // namespace t01
