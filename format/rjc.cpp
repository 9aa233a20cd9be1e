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
    // & rather than &&: both halves are cheap, and a jump between them would
    // be as unpredictable as the operands.
    return (as_signed(low) <= as_signed(e)) & (as_signed(e) < as_signed(high));
}

// The filter's state between candidates.
struct Scan {
    std::uint8_t* start;
    std::uint32_t low, high, width, block_address;
    bool print_warning;
    // An operand that begins before this, inside the previous candidate's
    // operand, is not a candidate.
    std::size_t operand_free = 0;
    std::int32_t count = 0;
};

// The candidate at q; answers where the scan goes on.
template <bool to_absolute>
[[gnu::always_inline]] inline std::size_t convert_at(Scan& s, std::size_t q) {
    const std::size_t r = q + (s.start[q] == op_two_byte ? 2 : 1);
    if (r < s.operand_free) return r;
    const std::uint32_t d = load_le32(s.start + r);
    s.operand_free = r + 4;
    // The address the processor measures the displacement from.
    const std::uint32_t n = static_cast<std::uint32_t>(r) + s.block_address + 4;

    std::uint32_t e = d;
    if (e == 0 || e == swap_value) e ^= swap_value;
    if constexpr (!to_absolute) {
        if (in_range(e, s.low, s.high)) e -= n;
        else if (in_range(e, s.low - n, s.low)) e += s.width;
    } else {
        if (in_range(e, s.low - n, s.high - n)) e += n;
        else if (in_range(e, s.high - n, s.high)) e -= s.width;
    }
    if (e == 0 || e == swap_value) {
        if (e == 0 && s.print_warning) std::puts("rjc: warning: extend convert enabled");
        e ^= swap_value;
    }
    // Unchanged, its bytes are scanned as possible opcodes; rewritten, not.
    if (e == d) return r;
    store_le32(s.start + r, e);
    s.count += 1;
    return r + 4;
}

template <bool to_absolute>
std::int32_t convert_bytewise(Scan s, std::size_t length) {
    for (std::size_t q = 0; (q = next_candidate_bytewise(s.start, q, length)) < length;)
        q = convert_at<to_absolute>(s, q);
    return s.count;
}

// The candidates of 32 positions at a time as a map, walked bit by bit: one
// map serves every candidate of its 32 bytes, where a scan that started
// again behind each candidate loaded and compared the same bytes again (the
// filter takes an eighth less time over a MiB of i386 code). The map stays
// true while the filter writes: an operand written at r..r+3 sends the scan
// on to r + 4, and the bits from there on were made from bytes behind the
// operand.
template <bool to_absolute>
__attribute__((target("sse2"))) std::int32_t convert_wide(Scan s, std::size_t length) {
    std::size_t q = 0;
    if (length >= candidate_map_room) {
        // The map of the candidates from `base` on.
        std::size_t base = 0;
        std::uint32_t map = candidate_map(s.start);
        for (;;) {
            const std::size_t ahead = q - base;
            std::uint32_t rest = ahead < candidate_map_width ? map >> ahead : 0;
            if (rest == 0) {
                base = ahead < candidate_map_width ? base + candidate_map_width : q;
                while (length - base >= candidate_map_room && (map = candidate_map(s.start + base)) == 0)
                    base += candidate_map_width;
                q = base;
                if (length - base < candidate_map_room) break;
                rest = map;
            }
            q = convert_at<to_absolute>(s, q + static_cast<std::size_t>(__builtin_ctz(rest)));
        }
    }
    // The last bytes, where a map would reach past the block.
    for (; (q = next_candidate_bytewise(s.start, q, length)) < length;) q = convert_at<to_absolute>(s, q);
    return s.count;
}

}  // namespace

std::int32_t rjc(std::uint8_t* start, std::uint8_t* end, std::int32_t region_start,
                 std::int32_t block_address, std::int32_t region_end, bool to_absolute,
                 bool print_warning) {
    if (end <= start) return 0;
    const std::size_t length = static_cast<std::size_t>(end - start);
    const std::uint32_t low = static_cast<std::uint32_t>(region_start);
    const std::uint32_t high = static_cast<std::uint32_t>(region_end);
    Scan s{start, low, high, high - low, static_cast<std::uint32_t>(block_address), print_warning};
    if (has_wide_scan()) return to_absolute ? convert_wide<true>(s, length) : convert_wide<false>(s, length);
    return to_absolute ? convert_bytewise<true>(s, length) : convert_bytewise<false>(s, length);
}

}  // namespace t01
