// func5: text to standard output.
//
// Parameters: the mode (0; the text-output rule lets the stream omit it),
// the count (the text-operand rule turns an omitted count into a value
// block), then the characters in character mode. A count below 0 reads
// until the terminated block that supplies the characters ends.
#include <cstdio>

#include "runtime/api/operands.h"
#include "runtime/end/process_end.h"
#include "runtime/services/services.h"

namespace t01 {

namespace {

// Before the mode: a 4 in front is consumed, otherwise the mode reads as 0.
void text_output_rule(ApiStream& api) {
    if (api.elem_mode != elem_numbers) return;
    if (!nibble_match(api, 4)) nibble_unget(api.stream, 0);
}

inline void put_char(ServiceState& state, std::uint32_t c) {
    state.last_char = static_cast<std::uint8_t>(c);
    std::putc(static_cast<int>(c & 0xff), stdout);
}

}  // namespace

void func5(ApiStream& api, ServiceState& state) {
    text_output_rule(api);
    if (read_number(api) != 0) fatal_line("c_api: func5: error");
    text_operand_rule(api);
    std::int32_t count = static_cast<std::int32_t>(getnum_api(api, read_unscaled));
    char_mode_on();
    if (count < 0) {
        // Only the end of a terminated block answers a negative value here;
        // without one open the call could never end, so it is refused.
        if (!api.terminated) {
            char_mode_off();
            fatal_line("c_api: func5: error");
        }
        for (;;) {
            std::uint32_t c = getnum_api(api, read_list);
            if (static_cast<std::int32_t>(c) < 0) break;
            put_char(state, c);
        }
    } else {
        for (std::int32_t i = 0; i < count; ++i) put_char(state, read_number(api));
    }
    char_mode_off();
    std::fflush(stdout);
}

}  // namespace t01
