// Fuzz target: the relative-jump conversion filter.
//
// Input: the three region words (as offsets, so that most regions lie
// around the block as the loader's and junk_pakk's do), then the block. The
// block is converted one way and back with the same arguments: both runs
// must answer the same count and the block must come back byte for byte,
// for every region in which region_start - n and region_end - n do not
// wrap (the filter is a bijection there). Wrapping regions are run too, for
// what they read and write. Each direction must also write and count what
// the byte-at-a-time filter does (rjc_reference.h).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "format/rjc.h"
#include "fuzz/fuzz_input.h"
#include "tests/support/rjc_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    t01fuzz::fuzz_input in{data, data + size};
    const std::uint8_t mode = in.byte();
    const std::int32_t region_start = static_cast<std::int32_t>(in.word32());
    const std::int32_t block_address = static_cast<std::int32_t>(in.word32());
    const std::int32_t region_end = static_cast<std::int32_t>(in.word32());
    const std::vector<std::uint8_t> original = in.rest();
    std::vector<std::uint8_t> block = original;
    std::uint8_t* const b = block.data();
    std::uint8_t* const e = b + block.size();

    // Mode 0 uses the loader's arguments over the block.
    std::int32_t rs = 0, ba = 0, re = static_cast<std::int32_t>(block.size());
    if (mode & 1) {
        rs = region_start;
        ba = block_address;
        re = region_end;
    }
    const bool absolute_first = (mode & 2) != 0;
    std::vector<std::uint8_t> expected = original;
    const auto same_as_reference = [&](bool to_absolute, std::int32_t count) {
        const std::int32_t want = t01test::rjc_reference(expected.data(), expected.data() + expected.size(), rs, ba,
                                                         re, to_absolute);
        if (count != want || block != expected) std::abort();
    };
    const std::int32_t there = t01::rjc(b, e, rs, ba, re, absolute_first, false);
    same_as_reference(absolute_first, there);
    const std::int32_t back = t01::rjc(b, e, rs, ba, re, !absolute_first, false);
    same_as_reference(!absolute_first, back);

    // n runs from block_address + 5 to block_address + size + 4 (as 64-bit
    // numbers). The filter is a bijection, and so exact, when n is never
    // negative and no range end minus n wraps (with a negative n, the loader
    // never makes one, the ranges that the two directions move differ).
    const std::int64_t n_low = std::int64_t{ba} + 5;
    const std::int64_t n_high = std::int64_t{ba} + static_cast<std::int64_t>(block.size()) + 4;
    auto fits = [](std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    const bool exact = rs <= re && n_low >= 0 && fits(n_low) && fits(n_high) && fits(rs - n_high) && fits(rs - n_low) &&
                       fits(re - n_high) && fits(re - n_low) && fits(std::int64_t{re} - rs);
    if (exact && (there != back || block != original)) std::abort();
    return 0;
}
