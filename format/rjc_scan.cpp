#include "format/rjc_scan.h"

namespace t01 {

namespace {

constexpr std::uint8_t op_call = 0xE8;
constexpr std::uint8_t op_jmp = 0xE9;
constexpr std::uint8_t op_two_byte = 0x0F;  // followed by 0x80..0x8F: Jcc rel32
constexpr std::uint8_t jcc_high = 0x80;

// Bytes a candidate covers from its first byte to its operand's last:
// E8 and E9 five, 0F 8x six (candidate_map_room holds the latter).
constexpr std::size_t call_span = 5;
constexpr std::size_t jcc_span = 6;

}  // namespace

std::size_t next_candidate_bytewise(const std::uint8_t* block, std::size_t q, std::size_t length) {
    for (; q < length; ++q) {
        const std::uint8_t op = block[q];
        if (op == op_call || op == op_jmp) {
            if (length - q >= call_span) return q;
        } else if (op == op_two_byte && length - q >= jcc_span && (block[q + 1] & 0xF0) == jcc_high) {
            return q;
        }
    }
    return length;
}

bool has_wide_scan() { return __builtin_cpu_supports("sse2"); }

}  // namespace t01
