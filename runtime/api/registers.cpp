/*
 * Turns a register operand into an index, then reads or writes the word or byte that the index
 * names. getreg32idx yields the index; read_reg32 and write_reg32 test its ranges in the same
 * order, so both reach the same place. Stack indices pass through stack_word_address, and an index
 * that names no place ends in fatal_line.
 */
#include "runtime/api/registers.h"

#include "runtime/api/guest_access.h"
#include "runtime/end/process_end.h"

namespace t01 {

namespace {

// The address of stack operand `index`, or 0 when it would wrap.
std::uintptr_t stack_word_address(const ApiStream& api, std::uint32_t index) {
    // Summed in 64 bits so that a wrap shows: index 8 gives stack_words itself, index 10 gives
    // stack_words + 8. Callers pass 8 or more, or the subtraction would wrap.
    std::uint64_t address = std::uint64_t{api.stack_words} + 4 * std::uint64_t{index - first_stack_index};
    if (address + 4 > 0x100000000ull) return 0;
    return static_cast<std::uintptr_t>(address);
}

}  // namespace

std::uint32_t getreg32idx(ApiStream& api) {
    // Outside elem_numbers mode len stays 0, which skips the mapping below. Two nibbles giving 56
    // become 0x7ffffff8, AL.
    const std::int32_t len = api.elem_mode == elem_numbers ? getlen(api.stream) : 0;
    std::uint32_t index = getnum_api(api, read_unscaled);
    // Only the two-nibble forms b 0..b f name the byte halves and the zero
    // register; 48..63 written any other way are stack words.
    if (len == 2 && index >= 48 && index <= 63) index = first_named_index + (index - 48);
    if (index == 53) fatal_line("getreg32idx: internal error");
    return index;
}

std::uint32_t read_reg32(const ApiStream& api, std::uint32_t index) {
    if (index < first_stack_index) return saved_reg(*api.regs, static_cast<int>(index));
    if (index <= last_stack_index) {
        std::uintptr_t address = stack_word_address(api, index);
        if (address == 0) fatal_line("read_reg32: internal error");
        return guest_load32(address);
    }
    if (index == zero_register) return 0;
    if (index >= low_byte_registers && index <= last_register_index) {
        // The low two bits pick the register: 0x7ffffffd & 3 is 1, so CH is bits 8 to 15 of ECX.
        std::uint32_t reg = saved_reg(*api.regs, static_cast<int>(index & 3));
        return index >= high_byte_registers ? (reg >> 8) & 0xff : reg & 0xff;
    }
    fatal_line("read_reg32: internal error");
}

void write_reg32(ApiStream& api, std::uint32_t index, std::uint32_t value) {
    if (index < first_stack_index) {
        saved_reg(*api.regs, static_cast<int>(index)) = value;
        return;
    }
    if (index <= last_stack_index) {
        std::uintptr_t address = stack_word_address(api, index);
        if (address == 0) fatal_line("write_reg32: internal error");
        guest_store32(address, value);
        return;
    }
    if (index == zero_register) return;
    if (index >= low_byte_registers && index <= last_register_index) {
        std::uint32_t& reg = saved_reg(*api.regs, static_cast<int>(index & 3));
        std::uint32_t shift = index >= high_byte_registers ? 8 : 0;
        // Replaces one byte and keeps the other three: 0xab into AH turns 0x11223344 into
        // 0x1122ab44.
        reg = (reg & ~(0xffu << shift)) | ((value & 0xff) << shift);
        return;
    }
    fatal_line("write_reg32: internal error");
}

}  // namespace t01
