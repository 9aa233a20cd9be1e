// junk_sleep and junk_time: waiting and the calendar clock.
//
// junk_sleep waits a × 2^(e − 32) seconds in whole milliseconds, rounded
// up: m = a × 1000 (32-bit, wrapping), shifted left by e − 32 or, for
// e below 32, divided by 2^(32 − e) rounded up. Exponents outside 1..63
// follow the same arithmetic instead of shifting by 32 bits or more: a
// product shifted left that far is 0 (every bit shifted out), one divided
// that far is 1 when it was above 0 and 0 otherwise. A computed wait below
// 0 waits nothing; a wait of 0 gives up the rest of the time slice.
#include <cerrno>
#include <sched.h>
#include <time.h>

#include "api/registers.h"
#include "services/services.h"

namespace t01 {

std::int32_t sleep_milliseconds(std::int32_t exponent, std::int32_t amount) {
    const std::uint32_t m = static_cast<std::uint32_t>(amount) * 1000u;
    const std::int64_t d = static_cast<std::int64_t>(exponent) - 32;
    if (d >= 32) return 0;
    if (d > 0) return static_cast<std::int32_t>(m << d);
    if (d == 0) return static_cast<std::int32_t>(m);
    const std::int64_t signed_m = static_cast<std::int32_t>(m);
    if (d <= -32) return signed_m > 0 ? 1 : 0;
    const std::int64_t k = -d;
    // The rounding up in 64 bits: (m + 2^k - 1) >> k, without the 32-bit
    // overflow for m near the top.
    return static_cast<std::int32_t>((signed_m + (std::int64_t{1} << k) - 1) >> k);
}

void junk_sleep(ApiStream& api, ServiceState&) {
    getnum_api(api, read_ordinary);  // not used
    const auto e = static_cast<std::int32_t>(getnum_api(api, read_ordinary));
    const auto a = static_cast<std::int32_t>(getnum_api(api, read_ordinary));
    const std::int32_t ms = sleep_milliseconds(e, a);
    if (ms <= 0) {
        sched_yield();
        return;
    }
    timespec t{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

void junk_time(ApiStream& api, ServiceState&) {
    getnum_api(api, read_ordinary);  // not used
    const std::uint32_t r = getreg32idx(api);
    const auto now = static_cast<std::int64_t>(time(nullptr));
    write_reg32(api, r, static_cast<std::uint32_t>(now));
}

}  // namespace t01
