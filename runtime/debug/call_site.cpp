// The call forms that can reach any address: CALL rel32 (E8) and the
// indirect CALL r/m32 (FF /2) in each of its ModRM and SIB encodings,
// 2 to 7 bytes long. Each length that ends at the return address is tried;
// one whose bytes decode to a call of that length and whose target is the
// faulting address is the call. Prefixes (a segment override) are not
// followed: no application code calls through one.
#include "runtime/debug/call_site.h"

#include <cstring>

#include "runtime/debug/places.h"

namespace t01 {

namespace {

constexpr int esp_index = 4;

// Whether [address, address + length) lies in one of the application's areas.
bool readable(std::uint32_t address, std::uint32_t length) {
    const DebugAreas& a = debug_areas;
    const auto inside = [&](std::uint32_t start, std::uint32_t size) {
        return address - start < size && size - (address - start) >= length;
    };
    return inside(a.code, a.code_size) || inside(a.guest, a.guest_size);
}

std::uint32_t word_at(std::uint32_t address) {
    std::uint32_t w;
    std::memcpy(&w, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), 4);
    return w;
}

std::uint8_t byte_at(std::uint32_t address) {
    return *reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(address));
}

// The target of the FF /2 call whose bytes start at `at` and end at `end`
// (its return address); false when they are no such call of that length,
// or when its memory operand lies outside the areas.
bool indirect_target(std::uint32_t at, std::uint32_t end, const std::uint32_t (&reg)[8], std::uint32_t& target) {
    if (byte_at(at) != 0xff) return false;
    const std::uint8_t modrm = byte_at(at + 1);
    const unsigned mod = modrm >> 6, op = (modrm >> 3) & 7, rm = modrm & 7;
    if (op != 2) return false;
    if (mod == 3) {
        if (end - at != 2) return false;
        target = reg[rm];
        return true;
    }
    std::uint32_t next = at + 2;
    std::uint32_t address = 0;
    bool base_disp32 = mod == 0 && rm == 5;
    if (rm == 4) {
        const std::uint8_t sib = byte_at(next++);
        const unsigned scale = sib >> 6, index = (sib >> 3) & 7, base = sib & 7;
        if (index != esp_index) address += reg[index] << scale;
        if (mod == 0 && base == 5) base_disp32 = true;
        else address += reg[base];
    } else if (!base_disp32) {
        address += reg[rm];
    }
    const std::uint32_t disp_length = base_disp32 || mod == 2 ? 4 : mod == 1 ? 1 : 0;
    if (end - next != disp_length) return false;
    if (disp_length == 4) address += word_at(next);
    if (disp_length == 1) address += static_cast<std::uint32_t>(static_cast<std::int8_t>(byte_at(next)));
    if (!readable(address, 4)) return false;
    target = word_at(address);
    return true;
}

}  // namespace

std::uint32_t calling_site(const FaultRegisters& at_fault, std::uint32_t target) {
    const std::uint32_t esp = at_fault.reg[esp_index];
    if (!readable(esp, 4)) return 0;
    const std::uint32_t back = word_at(esp);
    // The registers as the call found them: ESP before the return address.
    std::uint32_t reg[8];
    std::memcpy(reg, at_fault.reg, sizeof reg);
    reg[esp_index] = esp + 4;
    for (std::uint32_t length = 2; length <= 7; ++length) {
        const std::uint32_t at = back - length;
        if (at > back || !readable(at, length)) continue;
        std::uint32_t reached = 0;
        bool call = false;
        if (length == 5) {  // no FF /2 form is 5 bytes long
            call = byte_at(at) == 0xe8;
            if (call) reached = back + word_at(at + 1);
        } else {
            call = indirect_target(at, back, reg, reached);
        }
        if (call && reached == target) return back;
    }
    return 0;
}

}  // namespace t01
