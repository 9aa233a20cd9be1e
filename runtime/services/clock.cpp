// junk_sleep and junk_time: waiting and the calendar clock; rtx_clock, the
// runtime extension of the finer clocks.
//
// junk_sleep waits amount × 2^(exponent − 32) seconds in whole milliseconds,
// rounded up: amount × 1000 (32-bit, wrapping), shifted left by
// exponent − 32 or, for an exponent below 32, divided by 2^(32 − exponent)
// rounded up. Exponents outside 1..63
// follow the same arithmetic instead of shifting by 32 bits or more: a
// product shifted left that far is 0 (every bit shifted out), one divided
// that far is 1 when it was above 0 and 0 otherwise. A computed wait below
// 0 waits nothing; a wait of 0 gives up the rest of the time slice.
#include <cerrno>
#include <iterator>
#include <sched.h>
#include <time.h>

#include "runtime/api/operands.h"
#include "runtime/api/registers.h"
#include "runtime/services/services.h"

namespace t01 {

std::int32_t sleep_milliseconds(std::int32_t exponent, std::int32_t amount) {
    const std::uint32_t product = static_cast<std::uint32_t>(amount) * 1000u;
    const std::int64_t shift = static_cast<std::int64_t>(exponent) - 32;
    if (shift >= 32) return 0;
    if (shift > 0) return static_cast<std::int32_t>(product << shift);
    if (shift == 0) return static_cast<std::int32_t>(product);
    const std::int64_t signed_product = static_cast<std::int32_t>(product);
    if (shift <= -32) return signed_product > 0 ? 1 : 0;
    const std::int64_t right_shift = -shift;
    // The rounding up in 64 bits: (product + 2^right_shift - 1) >> right_shift,
    // without the 32-bit overflow for a product near the top.
    return static_cast<std::int32_t>((signed_product + (std::int64_t{1} << right_shift) - 1) >> right_shift);
}

void junk_sleep(ApiStream& api, ServiceState&) {
    read_number(api);  // not used
    const auto exponent = read_int(api);
    const auto amount = read_int(api);
    const std::int32_t ms = sleep_milliseconds(exponent, amount);
    if (ms <= 0) {
        sched_yield();
        return;
    }
    timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void junk_time(ApiStream& api, ServiceState&) {
    read_number(api);  // not used
    const std::uint32_t destination = getreg32idx(api);
    const auto now = static_cast<std::int64_t>(time(nullptr));
    write_reg32(api, destination, static_cast<std::uint32_t>(now));
}

// rtx_clock: clock, result register of the low word, of the high word. A
// 64-bit count of microseconds: clock 0 monotonic (from a start of its
// own), 1 the calendar (since 1970-01-01 00:00 UTC), 2 the processor time
// of the run. Any other clock, or one the host cannot read, answers -1 in
// both words.
void rtx_clock(ApiStream& api, ServiceState&) {
    constexpr clockid_t clocks[] = {CLOCK_MONOTONIC, CLOCK_REALTIME, CLOCK_PROCESS_CPUTIME_ID};
    const std::uint32_t clock = read_number(api);
    const auto low_register = read_int(api);
    const auto high_register = read_int(api);
    std::uint64_t micros = ~std::uint64_t{0};
    timespec now{};
    if (clock < std::size(clocks) && clock_gettime(clocks[clock], &now) == 0)
        micros = static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec / 1000);
    store_result(api, low_register, static_cast<std::uint32_t>(micros));
    store_result(api, high_register, static_cast<std::uint32_t>(micros >> 32));
}

}  // namespace t01
