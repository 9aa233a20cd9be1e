// Generated data for the tests, the fuzz seeds and their round trips: the
// same bytes on every machine (std::mt19937 is defined to the bit), so
// that a test or a seed file made from a seed is made alike everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace t01test {

// Bytes that do not compress.
inline std::vector<std::uint8_t> random_bytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

// Instruction-like i386 bytes: frames, moves of registers and constants,
// near calls and jumps within the block (what the jump filter converts).
inline std::vector<std::uint8_t> code_data(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> b;
    auto word = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    while (b.size() < n) {
        switch (rng() % 8) {
        case 0: b.insert(b.end(), {0x55, 0x89, 0xE5}); break;  // push ebp; mov ebp, esp
        case 1:
            b.push_back(static_cast<std::uint8_t>(0xB8 + rng() % 8));  // mov reg, imm32
            word(rng() % 4 ? rng() % 4096 : rng());
            break;
        case 2:
            b.push_back(0xE8);  // call rel32, to somewhere in the block
            word(static_cast<std::uint32_t>(static_cast<int>(rng() % n) - static_cast<int>(b.size()) - 4));
            break;
        case 3: b.insert(b.end(), {0x89, 0x45, static_cast<std::uint8_t>(0xF0 + 4 * (rng() % 4))}); break;
        case 4: b.insert(b.end(), {0x8B, 0x45, static_cast<std::uint8_t>(8 + 4 * (rng() % 4))}); break;
        case 5: b.insert(b.end(), {0xEB, static_cast<std::uint8_t>(rng() % 64)}); break;  // jmp rel8
        case 6: b.insert(b.end(), {0x5D, 0xC3}); break;  // pop ebp; ret
        default: b.insert(b.end(), {0x83, 0xC4, static_cast<std::uint8_t>(4 * (1 + rng() % 8))});  // add esp, n
        }
    }
    b.resize(n);
    return b;
}

}  // namespace t01test
