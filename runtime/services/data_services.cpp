// junk_pakk, junk_malloc and junk_nop: the container and the jump filter on
// application memory, and memory for the application; rtx_alloc, the
// runtime extension that answers 0 where junk_malloc ends the run.
//
// junk_pakk operations (the result goes to a result-register number, a
// negative one discards it):
//   1 data                 the container's decoded size, or -1
//   2 len src dst          unpack: 0, or -1 when the decode fails
//   3 direction 2 len start base offset limit
//                          the jump filter over [start, start + len):
//                          targets in [base, base + limit) with the block at
//                          base + offset; direction 0 turns absolute
//                          operands relative, any other back
// Addresses are the application's own; the runtime shares its address
// space, so they are used as they are.
#include "runtime/api/operands.h"
#include "codec/container/container.h"
#include "runtime/end/process_end.h"
#include "format/rjc.h"
#include "runtime/services/guest_arena.h"
#include "runtime/services/services.h"

namespace t01 {

namespace {

std::int32_t jump_conversion(ApiStream& api) {
    const std::uint32_t direction = read_number(api);
    if (read_number(api) != 2) fatal_line("c_api: rjc error");
    const std::uint32_t length = read_number(api);
    const std::uint32_t start = read_pointer(api);
    const std::uint32_t base = read_number(api);
    const std::uint32_t offset = read_number(api);
    const std::uint32_t limit = read_number(api);
    // Addresses wrap at 32 bits like the filter's own arithmetic; a block
    // whose end wraps is empty to the filter (its end lies below its start).
    return rjc(memory_at(start), memory_at(start + length), static_cast<std::int32_t>(base),
               static_cast<std::int32_t>(base + offset), static_cast<std::int32_t>(base + limit),
               direction != 0);
}

}  // namespace

void junk_pakk(ApiStream& api, ServiceState&) {
    const std::uint32_t operation = read_number(api);
    std::int32_t result;
    switch (operation) {
        case 1:
            result = cmp_getsize(memory_at(read_pointer(api)));
            break;
        case 2: {
            const std::uint32_t length = read_number(api);
            const std::uint32_t src = read_pointer(api);
            const std::uint32_t dst = read_pointer(api);
            result = cmp_decode(memory_at(src), memory_at(dst), length);
            break;
        }
        case 3:
            result = jump_conversion(api);
            break;
        default:
            fatal_verbatim("c_api: junk_pakk: error i=%d\n", static_cast<int>(operation));
    }
    store_result(api, static_cast<std::int32_t>(read_number(api)), static_cast<std::uint32_t>(result));
}

void junk_malloc(ApiStream& api, ServiceState&) {
    read_number(api);  // not used
    const auto size = static_cast<std::int32_t>(read_number(api));
    const auto result_register = static_cast<std::int32_t>(read_number(api));
    std::uint8_t* block = size < 0 ? nullptr : arena_allocate(static_cast<std::size_t>(size));
    if (block == nullptr) fatal_verbatim("Out of memory (need:%d)\n", size);
    // A negative result-register number discards the address, as it does
    // for every other service's result.
    store_result(api, result_register, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block)));
}

// rtx_alloc: size, result register. The same memory as junk_malloc's, or 0
// when there is none (or the size is below 0).
void rtx_alloc(ApiStream& api, ServiceState&) {
    const auto size = static_cast<std::int32_t>(read_number(api));
    const auto result_register = static_cast<std::int32_t>(read_number(api));
    std::uint8_t* block = size < 0 ? nullptr : arena_allocate(static_cast<std::size_t>(size));
    store_result(api, result_register, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block)));
}

void junk_nop(ApiStream& api, ServiceState&) {
    read_number(api);
    read_number(api);
    read_number(api);
}

}  // namespace t01
