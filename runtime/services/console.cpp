#include "runtime/services/console.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace t01 {

namespace {

enum class Attached : std::uint8_t { unknown, yes, no };
Attached attached = Attached::unknown;

}  // namespace

bool console_attached() {
    if (attached == Attached::unknown) attached = isatty(STDOUT_FILENO) ? Attached::yes : Attached::no;
    return attached == Attached::yes;
}

bool console_size(ConsoleSize& size) {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
    size = {ws.ws_col, ws.ws_row};
    return true;
}

void con_locate(int x, int y) {
    if (!console_attached()) return;
    // A terminal would pull such a position to the nearest edge; the console
    // we model ignores it instead. The size is asked each time: the user may
    // resize the window.
    ConsoleSize size;
    if (x < 0 || y < 0) return;
    if (console_size(size) && (x >= size.columns || y >= size.rows)) return;
    std::fprintf(stdout, "\x1b[%d;%dH", y + 1, x + 1);
}

void con_color(int fg, int bg) {
    if (fg < 0 || fg > 15 || bg < 0 || bg > 15) return;
    if (!console_attached()) return;
    std::fprintf(stdout, "\x1b[%d;%dm", sgr_foreground(color_map[static_cast<std::size_t>(fg)]),
                 sgr_background(color_map[static_cast<std::size_t>(bg)]));
}

void con_cls() {
    if (!console_attached()) return;
    // Erasing the display fills every cell with a blank in the current
    // colours; it leaves the cursor where it was.
    std::fputs("\x1b[2J\x1b[H", stdout);
}

}  // namespace t01
