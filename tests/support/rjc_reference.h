// The jump filter in its plainest form, one byte at a time: what `rjc`
// must answer and write for every block and every set of arguments, however
// it finds its candidates. The tests and the rjc fuzz target hold the
// filter against it.
#pragma once

#include <cstdint>
#include <cstring>

namespace t01test {

inline std::int32_t rjc_reference(std::uint8_t* start, std::uint8_t* end, std::int32_t region_start,
                                  std::int32_t block_address, std::int32_t region_end, bool to_absolute) {
    if (end <= start) return 0;
    const auto sgn = [](std::uint32_t v) { return static_cast<std::int32_t>(v); };
    const auto in_range = [&](std::uint32_t e, std::uint32_t lo, std::uint32_t hi) {
        return sgn(lo) <= sgn(e) && sgn(e) < sgn(hi);
    };
    const std::int64_t length = end - start;
    const std::uint32_t low = static_cast<std::uint32_t>(region_start);
    const std::uint32_t high = static_cast<std::uint32_t>(region_end);
    const std::uint32_t width = high - low;
    std::int64_t q = 0;
    std::int64_t last_operand = -4;
    std::int32_t count = 0;
    while (q < length) {
        std::int64_t r;
        const std::uint8_t op = start[q];
        if ((op == 0xE8 || op == 0xE9) && q + 4 < length) {
            r = q + 1;
        } else if (op == 0x0F && q + 5 < length && (start[q + 1] & 0xF0) == 0x80) {
            r = q + 2;
        } else {
            q += 1;
            continue;
        }
        if (r - last_operand <= 3) {
            q = r;
            continue;
        }
        std::uint32_t d;
        std::memcpy(&d, start + r, 4);
        last_operand = r;
        const std::uint32_t n = static_cast<std::uint32_t>(r) + static_cast<std::uint32_t>(block_address) + 4;
        std::uint32_t e = d;
        if (e == 0 || e == 0x80808080) e ^= 0x80808080;
        if (!to_absolute) {
            if (in_range(e, low, high)) e -= n;
            else if (in_range(e, low - n, low)) e += width;
        } else {
            if (in_range(e, low - n, high - n)) e += n;
            else if (in_range(e, high - n, high)) e -= width;
        }
        if (e == 0 || e == 0x80808080) e ^= 0x80808080;
        if (e == d) {
            q = r;
            continue;
        }
        std::memcpy(start + r, &e, 4);
        count += 1;
        q = r + 4;
    }
    return count;
}

}  // namespace t01test
