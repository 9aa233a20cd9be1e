// junk_consctrl: console operations until the operation 0.
//
//   1 x y    cursor to (x, y)       2 fg bg          colours
//   3        clear                  4 width height   size check (fatal above 80x25)
//   others   ignored, the next operation follows directly
//
// rtx_console_size, the runtime extension of the console's size.
#include <cstdio>

#include "runtime/api/operands.h"
#include "runtime/end/process_end.h"
#include "runtime/services/console.h"
#include "runtime/services/services.h"

namespace t01 {

namespace {

// Applications ask whether the console holds at least their screen; only a
// request wider than 80 and higher than 25 is refused.
void consctrl1(int width, int height) {
    if (width > 80 && height > 25) fatal_verbatim("consctrl1: console size over (%d,%d)\n", width, height);
}

}  // namespace

void junk_consctrl(ApiStream& api, ServiceState&) {
    for (;;) {
        std::uint32_t op = read_number(api);
        if (op == 0) break;
        switch (op) {
            case 1: {
                int x = read_int(api);
                int y = read_int(api);
                con_locate(x, y);
                break;
            }
            case 2: {
                int fg = read_int(api);
                int bg = read_int(api);
                con_color(fg, bg);
                break;
            }
            case 3:
                con_cls();
                break;
            case 4: {
                int width = read_int(api);
                int height = read_int(api);
                consctrl1(width, height);
                break;
            }
            default:
                break;
        }
    }
    std::fflush(stdout);
}

// rtx_console_size: result register of the columns, of the rows. The
// terminal's size, asked each time (its window may change); 80 x 24 when
// standard output is no terminal.
void rtx_console_size(ApiStream& api, ServiceState&) {
    const auto columns_register = read_int(api);
    const auto rows_register = read_int(api);
    ConsoleSize size{80, 24};
    if (console_attached()) console_size(size);  // unchanged when it cannot be asked
    store_result(api, columns_register, static_cast<std::uint32_t>(size.columns));
    store_result(api, rows_register, static_cast<std::uint32_t>(size.rows));
}

}  // namespace t01
