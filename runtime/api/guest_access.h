// How the runtime touches the application's memory. Application addresses
// are addresses of this process (the application runs in it), so an access
// is a plain load or store; these helpers keep it unaligned-safe and free of
// pointer casts on the caller's side.
#pragma once

#include <cstdint>
#include <cstring>

namespace t01 {

inline const std::uint8_t* guest_bytes(std::uint32_t address) {
    return reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(address));
}

inline std::uint32_t guest_load32(std::uintptr_t address) {
    std::uint32_t v;
    std::memcpy(&v, reinterpret_cast<const void*>(address), 4);
    return v;
}

inline std::uint32_t guest_load16(std::uintptr_t address) {
    std::uint16_t v;
    std::memcpy(&v, reinterpret_cast<const void*>(address), 2);
    return v;
}

inline void guest_store32(std::uintptr_t address, std::uint32_t v) {
    std::memcpy(reinterpret_cast<void*>(address), &v, 4);
}

}  // namespace t01
