// junk_consctrl: console operations until the operation 0.
//
//   1 x y    cursor to (x, y)       2 fg bg          colours
//   3        clear                  4 width height   size check (fatal above 80x25)
//   others   ignored, the next operation follows directly
#include <cstdio>

#include "end/process_end.h"
#include "services/console.h"
#include "services/services.h"

namespace t01 {

namespace {

inline int read_int(ApiStream& api) { return static_cast<int>(getnum_api(api, read_ordinary)); }

// Applications ask whether the console holds at least their screen; only a
// request wider than 80 and higher than 25 is refused.
void consctrl1(int width, int height) {
    if (width > 80 && height > 25) fatal_verbatim("consctrl1: console size over (%d,%d)\n", width, height);
}

}  // namespace

void junk_consctrl(ApiStream& api, ServiceState&) {
    for (;;) {
        std::uint32_t op = getnum_api(api, read_ordinary);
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

}  // namespace t01
