// The relative-jump conversion filter.
//
// x86 near calls and jumps (E8 CALL rel32, E9 JMP rel32, 0F 80..8F Jcc rel32)
// carry a displacement measured from the byte behind the operand. Stored that
// way, the same call to the same target has a different operand at every
// place it occurs, which compresses poorly. `rjc` rewrites such operands in
// place between that relative form and an absolute one (the target's address
// in a chosen address space), so images keep their code in absolute form and
// the loader turns it back into what the processor runs.
//
// Candidates are found by their opcode bytes only, so the filter also meets
// "calls" that are really data or the middle of another instruction. It stays
// exact anyway because it is a bijection: only targets that fall in one range
// are moved, the range onto itself, and an operand is left unchanged in one
// direction exactly when it is left unchanged in the other, so both
// directions scan the same positions. Converting a block one way and then
// the other way with the same arguments restores it byte for byte.
#pragma once

#include <cstdint>

namespace t01 {

// Rewrites the operands in [start, end) and answers how many it rewrote.
// `block_address` is the address of `start` in the target address space;
// targets in [region_start, region_end) are the ones converted. With
// `to_absolute` clear the block goes from absolute to relative form, with it
// set from relative to absolute. A converted value that comes out as 0 prints
// "rjc: warning: extend convert enabled" and is stored as 0x80808080 (0 and
// 0x80808080 trade places on the way in and out). A caller that converts
// code to store it rather than to run it passes `print_warning` false: the
// warning is for the one who runs the code.
std::int32_t rjc(std::uint8_t* start, std::uint8_t* end, std::int32_t region_start,
                 std::int32_t block_address, std::int32_t region_end, bool to_absolute,
                 bool print_warning = true);

}  // namespace t01
