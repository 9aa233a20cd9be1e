// The console that standard output is attached to, on a Linux terminal.
//
// Cursor, colours and clearing are terminal control sequences written into
// the same buffered standard output as text, so they take effect in the
// order of the calls; the caller flushes. When standard output is no
// terminal every operation here writes nothing.
//
// Console colours number 0..15 with bit 0 blue, bit 1 green, bit 2 red and
// bit 3 bright; the terminal's eight base colours number red as bit 0 and
// blue as bit 2, and its bright colours have their own codes (SGR 90-97 and
// 100-107, not bold).
#pragma once

#include <array>
#include <cstdint>

namespace t01 {

// Application colour -> console colour.
inline constexpr std::array<std::uint8_t, 16> color_map = {
    0, 9, 10, 11, 12, 13, 14, 15, 8, 1, 2, 3, 4, 5, 6, 7,
};

// Console colour -> terminal colour index 0..7 and brightness.
constexpr int terminal_base_color(int console_color) {
    return ((console_color & 1) << 2) | (console_color & 2) | ((console_color & 4) >> 2);
}
constexpr int sgr_foreground(int console_color) {
    return terminal_base_color(console_color) + ((console_color & 8) ? 90 : 30);
}
constexpr int sgr_background(int console_color) {
    return terminal_base_color(console_color) + ((console_color & 8) ? 100 : 40);
}

struct ConsoleSize {
    int columns;
    int rows;
};

// True when standard output is a terminal (asked once per run).
bool console_attached();
// The terminal's size; false when it cannot be asked.
bool console_size(ConsoleSize& size);

// Moves the cursor to column x, row y (0-based). Coordinates outside the
// screen leave the cursor where it is.
void con_locate(int x, int y);
// Sets foreground and background from application colours 0..15; any other
// value changes nothing.
void con_color(int fg, int bg);
// Blanks the whole screen in the current colours, cursor at (0, 0).
void con_cls();

}  // namespace t01
