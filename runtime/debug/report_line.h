// One line of a fault report or of the call trace, built in a fixed buffer
// and written with one write(2).
//
// The fault report is written from a signal handler, where neither stdio
// nor the heap may be used: everything here formats by hand into the
// caller's buffer and calls nothing but write(2). The trace uses the same
// lines so that both read alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace t01 {

struct ReportLine {
    std::array<char, 512> bytes;
    std::size_t length = 0;  // a line that does not fit is cut
};

void put(ReportLine& line, const char* text);
void put(ReportLine& line, const char* text, std::size_t length);
void put_char(ReportLine& line, char c);
void put_hex(ReportLine& line, std::uint32_t value);         // 0x1a4
void put_hex8(ReportLine& line, std::uint32_t value);        // 0x000001a4
void put_decimal(ReportLine& line, std::uint32_t value);
void put_signed(ReportLine& line, std::int32_t value);

// Adds the line end and writes the line to `fd`; starts the next line.
// False when it could not be written whole.
bool write_line(ReportLine& line, int fd);

}  // namespace t01
