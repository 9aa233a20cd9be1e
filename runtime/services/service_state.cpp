#include "runtime/services/service_state.h"

#include <cstdio>

#include "runtime/api/registers.h"

namespace t01 {

ServiceState service_state{0, true, 0, {}};

void ensure_line_start(ServiceState& state) {
    if (state.last_char != 0 && state.last_char != '\n') {
        std::putc('\n', stdout);
        state.last_char = '\n';
    }
}

void store_result(ApiStream& api, std::int32_t result_register, std::uint32_t value) {
    // Tested while still signed: the cast below would turn -1 into 4294967295.
    if (result_register < 0) return;
    write_reg32(api, static_cast<std::uint32_t>(result_register), value);
}

}  // namespace t01
