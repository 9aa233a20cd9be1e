// Buffers of exactly the size a case hands over (a source, a destination,
// a work area), so that touching one byte behind one is a finding in every
// build, for the tests and the fuzz targets alike.
//
// Under AddressSanitizer (the libFuzzer and the sanitizer builds) a buffer
// is an allocation of that size, which the sanitizer guards on both sides.
// Without it (the normal build, which runs the tests and replays the
// corpora through the optimised GCC code and the range decoder's i386 tree
// loop, which the sanitizer builds never compile) a buffer ends right
// before a page mapped PROT_NONE, so that a read or write past its end
// faults; valgrind is no help there, since it cannot run these 32-bit
// programs on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace t01test {

struct ExactBytes {
    std::uint8_t* data;  // size bytes, zeroed or copied
    std::size_t size;
    void* map;           // the mapping that holds them, or nullptr (allocated)
    std::size_t mapped;

    explicit ExactBytes(std::size_t n);
    explicit ExactBytes(std::span<const std::uint8_t> from);
    ~ExactBytes();
    ExactBytes(const ExactBytes&) = delete;
    ExactBytes& operator=(const ExactBytes&) = delete;
};

}  // namespace t01test
