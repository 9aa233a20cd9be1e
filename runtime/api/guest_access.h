// How the runtime touches the application's memory. Application addresses
// are addresses of this process (the application runs in it), so an access
// is a plain load or store; these helpers keep it unaligned-safe and free of
// pointer casts on the caller's side.
//
// The fuzz targets of the parameter reader and of the command-line service
// compile their code with T01_GUEST_WINDOW: the application's memory is then
// the harness's one buffer, and an access outside it, which in a real run
// is the application's own fault, ends the case through `guest_fault`
// instead of touching memory of the harness. Code that writes a run of
// bytes the application names checks the run with `guest_check` first; in
// a real run that is nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace t01 {

#ifdef T01_GUEST_WINDOW
struct GuestWindow {
    std::uintptr_t begin;
    std::uintptr_t end;
};
extern GuestWindow guest_window;
[[noreturn]] void guest_fault();
inline void guest_check(std::uintptr_t address, std::size_t size) {
    if (address < guest_window.begin || address > guest_window.end || guest_window.end - address < size)
        guest_fault();
}
#else
inline void guest_check(std::uintptr_t, std::size_t) {}
#endif

// The start of a stream or block the application names; the reader fetches
// from there on (a stream limit, when it has one, bounds the fetches).
inline const std::uint8_t* guest_bytes(std::uint32_t address) {
    guest_check(address, 0);
    return reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(address));
}

inline std::uint32_t guest_load8(std::uintptr_t address) {
    guest_check(address, 1);
    return *reinterpret_cast<const std::uint8_t*>(address);
}

inline std::uint32_t guest_load32(std::uintptr_t address) {
    guest_check(address, 4);
    std::uint32_t value;
    std::memcpy(&value, reinterpret_cast<const void*>(address), 4);
    return value;
}

inline std::uint32_t guest_load16(std::uintptr_t address) {
    guest_check(address, 2);
    std::uint16_t value;
    std::memcpy(&value, reinterpret_cast<const void*>(address), 2);
    return value;
}

inline void guest_store32(std::uintptr_t address, std::uint32_t value) {
    guest_check(address, 4);
    std::memcpy(reinterpret_cast<void*>(address), &value, 4);
}

}  // namespace t01
