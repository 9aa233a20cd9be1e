#include "runtime/debug/report_line.h"

#include <cerrno>
#include <unistd.h>

namespace t01 {

void put(ReportLine& line, const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) put_char(line, text[i]);
}

void put(ReportLine& line, const char* text) {
    while (*text != '\0') put_char(line, *text++);
}

void put_char(ReportLine& line, char c) {
    // One byte stays free for the line end.
    if (line.length + 1 < line.bytes.size()) line.bytes[line.length++] = c;
}

void put_hex(ReportLine& line, std::uint32_t value) {
    put(line, "0x");
    // Skips leading zero digits but stops at shift 0, so zero still prints as 0x0; 0x1a4 starts at
    // shift 8.
    int shift = 28;
    while (shift > 0 && (value >> shift) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) put_char(line, "0123456789abcdef"[(value >> shift) & 15]);
}

void put_hex8(ReportLine& line, std::uint32_t value) {
    put(line, "0x");
    for (int shift = 28; shift >= 0; shift -= 4) put_char(line, "0123456789abcdef"[(value >> shift) & 15]);
}

void put_decimal(ReportLine& line, std::uint32_t value) {
    // Ten digits hold the largest value, 4294967295.
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) put_char(line, digits[--n]);
}

void put_signed(ReportLine& line, std::int32_t value) {
    if (value >= 0) return put_decimal(line, static_cast<std::uint32_t>(value));
    put_char(line, '-');
    // Negating as unsigned keeps the lowest value, -2147483648, free of signed overflow.
    put_decimal(line, 0u - static_cast<std::uint32_t>(value));
}

bool write_line(ReportLine& line, int fd) {
    // Always fits, because put_char leaves one byte free.
    line.bytes[line.length++] = '\n';
    const char* p = line.bytes.data();
    std::size_t left = line.length;
    const int saved_errno = errno;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        // An interrupted write is retried, and a partial one continues from the first unsent byte.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    errno = saved_errno;
    line.length = 0;
    return left == 0;
}

}  // namespace t01
