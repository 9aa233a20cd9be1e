// func4, the application's program end: an unfinished line ended first
// when the image asks for it, then the end of the run with the status the
// call gives (run_end.h says what every end does to the outputs).
#include "runtime/api/operands.h"
#include "runtime/end/process_end.h"
#include "runtime/services/services.h"

namespace t01 {

void func4(ApiStream& api, ServiceState& state) {
    if (state.newline_at_exit) ensure_line_start(state);
    std::uint32_t code = read_number(api);
    switch (code) {
        case 0:
            process_end(0);
        case 1:
            process_end(1);
        case 3:
            process_end(read_int(api));
        default:
            fatal_line("c_api: func4: error");
    }
}

}  // namespace t01
