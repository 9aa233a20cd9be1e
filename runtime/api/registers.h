// Register operands: places in the caller's machine state that a parameter
// can name instead of giving a value.
//
//   0..7                     EAX ECX EDX EBX ESP EBP ESI EDI (saved words)
//   8..0x7fffffef            stack words from the return word upward
//   0x7ffffff4               the zero register
//   0x7ffffff8..0x7ffffffb   AL CL DL BL
//   0x7ffffffc..0x7fffffff   AH CH DH BH
//
// Every other index (0x7ffffff0..3, 0x7ffffff5..7 and all from 0x80000000 up)
// names no place and is fatal. A stack word whose address would wrap round
// the 32-bit space (it would land below the saved registers, in the
// runtime's own frames) names no place either.
#pragma once

#include <cstdint>

#include "runtime/api/api_stream.h"

namespace t01 {

inline constexpr std::uint32_t zero_register = 0x7ffffff4;
inline constexpr std::uint32_t low_byte_registers = 0x7ffffff8;
inline constexpr std::uint32_t high_byte_registers = 0x7ffffffc;
inline constexpr std::uint32_t last_register_index = 0x7fffffff;
inline constexpr std::uint32_t first_named_index = 0x7ffffff0;  // b 0 in two nibbles
inline constexpr std::uint32_t last_stack_index = 0x7fffffef;
inline constexpr std::uint32_t first_stack_index = 8;

std::uint32_t getreg32idx(ApiStream& api);
std::uint32_t read_reg32(const ApiStream& api, std::uint32_t index);
void write_reg32(ApiStream& api, std::uint32_t index, std::uint32_t value);

}  // namespace t01
