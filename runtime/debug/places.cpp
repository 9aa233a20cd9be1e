#include "runtime/debug/places.h"

#include "runtime/debug/symbol_map.h"
#include "runtime/launch/launch.h"

namespace t01 {

DebugAreas debug_areas;

bool is_place(std::uint32_t address) {
    const DebugAreas& a = debug_areas;
    // Unsigned subtraction checks both bounds at once: an address below the base wraps to a huge
    // value, and a zero size matches nothing.
    return (address - a.code < a.code_size) || (address - a.guest < a.guest_size);
}

void put_place(ReportLine& line, std::uint32_t address) {
    const DebugAreas& a = debug_areas;
    bool code = false;
    std::uint32_t offset = 0;
    if (address - a.code < a.code_size) {
        code = true;
        offset = address - a.code;
        put(line, "code+");
    } else if (address - a.guest < a.guest_size && address - a.guest >= a.data) {
        // With data at 0x100000, guest + 0x100020 gives data+0x20.
        offset = address - a.guest - a.data;
        put(line, "data+");
    } else if (address - a.guest < a.guest_size) {
        put(line, "stack+");
        put_hex(line, address - a.guest);
        return;
    } else if (const std::uint32_t stub = a.exit_stub; stub != 0 && address - stub < exit_stub_size) {
        put(line, "exit_stub");
        if (address != stub) {
            put_char(line, '+');
            put_hex(line, address - stub);
        }
        return;
    } else {
        put_hex(line, address);
        return;
    }
    put_hex(line, offset);
    SymbolHit hit{};
    if (!symbol_find(code, offset, hit)) return;
    put(line, " (");
    put(line, hit.name, hit.length);
    // Offset 0x1a4 with a symbol starting at 0x1a0 adds +0x4; an exact hit shows the bare name.
    if (offset != hit.offset) {
        put_char(line, '+');
        put_hex(line, offset - hit.offset);
    }
    put_char(line, ')');
}

}  // namespace t01
