// The operand readers the services share: one parameter as a number, as a
// signed number or as a pointer, and the application's memory that a
// pointer operand names.
#pragma once

#include <cstdint>

#include "runtime/api/api_stream.h"
#include "runtime/api/guest_access.h"

namespace t01 {

inline std::uint32_t read_number(ApiStream& api) { return getnum_api(api, read_ordinary); }

inline std::int32_t read_int(ApiStream& api) { return static_cast<std::int32_t>(read_number(api)); }

// A pointer operand's address: a register operand unless a 4 stands in
// front (pointer_operand_rule).
inline std::uint32_t read_pointer(ApiStream& api) {
    pointer_operand_rule(api);
    return read_number(api);
}

// The application's memory at `address`, for a service to read or write.
inline std::uint8_t* memory_at(std::uint32_t address) { return const_cast<std::uint8_t*>(guest_bytes(address)); }

}  // namespace t01
