#include "format/rjc.h"

#include <cstdio>

#include "format/byte_order.h"
#include "format/rjc_scan.h"

namespace t01 {

namespace {

constexpr std::uint8_t op_two_byte = 0x0F;  // followed by 0x80..0x8F: Jcc rel32
constexpr std::uint32_t swap_value = 0x80808080;

// Operand values are 32-bit patterns: arithmetic wraps, comparisons are
// signed.
std::int32_t as_signed(std::uint32_t v) { return static_cast<std::int32_t>(v); }

bool in_range(std::uint32_t e, std::uint32_t low, std::uint32_t high) {
    return as_signed(low) <= as_signed(e) && as_signed(e) < as_signed(high);
}

// The filter's loop over the candidates that `next` finds; inlined into
// each of the two copies below.
template <std::size_t (*next)(const std::uint8_t*, std::size_t, std::size_t)>
[[gnu::always_inline]] inline std::int32_t convert(std::uint8_t* start, std::uint8_t* end, std::int32_t region_start,
                                                   std::int32_t block_address, std::int32_t region_end,
                                                   bool to_absolute, bool print_warning) {
    const std::size_t length = static_cast<std::size_t>(end - start);
    const std::uint32_t low = static_cast<std::uint32_t>(region_start);
    const std::uint32_t high = static_cast<std::uint32_t>(region_end);
    const std::uint32_t width = high - low;
    // An operand that begins before this, inside the previous candidate's
    // operand, is not a candidate.
    std::size_t operand_free = 0;
    std::int32_t count = 0;

    for (std::size_t q = 0; (q = next(start, q, length)) < length;) {
        const std::size_t r = q + (start[q] == op_two_byte ? 2 : 1);
        if (r < operand_free) {
            q = r;
            continue;
        }
        const std::uint32_t d = load_le32(start + r);
        operand_free = r + 4;
        // The address the processor measures the displacement from.
        const std::uint32_t n = static_cast<std::uint32_t>(r) +
                                static_cast<std::uint32_t>(block_address) + 4;

        std::uint32_t e = d;
        if (e == 0 || e == swap_value) e ^= swap_value;
        if (!to_absolute) {
            if (in_range(e, low, high)) e -= n;
            else if (in_range(e, low - n, low)) e += width;
        } else {
            if (in_range(e, low - n, high - n)) e += n;
            else if (in_range(e, high - n, high)) e -= width;
        }
        if (e == 0 || e == swap_value) {
            if (e == 0 && print_warning) std::puts("rjc: warning: extend convert enabled");
            e ^= swap_value;
        }

        if (e == d) {
            // Unchanged: its bytes are scanned as possible opcodes.
            q = r;
            continue;
        }
        store_le32(start + r, e);
        count += 1;
        q = r + 4;
    }
    return count;
}

__attribute__((target("sse2"))) std::int32_t convert_wide(std::uint8_t* start, std::uint8_t* end,
                                                          std::int32_t region_start, std::int32_t block_address,
                                                          std::int32_t region_end, bool to_absolute,
                                                          bool print_warning) {
    return convert<next_candidate_wide>(start, end, region_start, block_address, region_end, to_absolute,
                                        print_warning);
}

std::int32_t convert_bytewise(std::uint8_t* start, std::uint8_t* end, std::int32_t region_start,
                              std::int32_t block_address, std::int32_t region_end, bool to_absolute,
                              bool print_warning) {
    return convert<next_candidate_bytewise>(start, end, region_start, block_address, region_end, to_absolute,
                                            print_warning);
}

}  // namespace

std::int32_t rjc(std::uint8_t* start, std::uint8_t* end, std::int32_t region_start,
                 std::int32_t block_address, std::int32_t region_end, bool to_absolute,
                 bool print_warning) {
    if (end <= start) return 0;
    const auto filter = has_wide_scan() ? convert_wide : convert_bytewise;
    return filter(start, end, region_start, block_address, region_end, to_absolute, print_warning);
}

}  // namespace t01
