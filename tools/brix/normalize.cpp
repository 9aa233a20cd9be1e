#include "tools/brix/normalize.h"

#include <cstring>

#include "tools/brix/brix_chars.h"

namespace tools {
namespace {

constexpr char stmt_end[] = ";  ";               // with its NUL
constexpr std::size_t stmt_end_size = sizeof stmt_end;  // 4
constexpr std::size_t cell_size = 3;

}  // namespace

const char* normalize_stmt(const char* stmt, std::span<char> buffer) {
    // A smaller buffer would also put body_end before its start.
    if (buffer.size() < stmt_end_size) return nullptr;
    char* t = buffer.data();
    // Every write below keeps room for the closing ";  " and NUL.
    char* const body_end = buffer.data() + buffer.size() - stmt_end_size;
    const char* s = stmt;
    for (;;) {
        char c = *s;
        if (c == ';' || c == '\0') {
            std::memcpy(t, stmt_end, stmt_end_size);
            return c == ';' ? s + 1 : s;
        }
        // Dropping a blank joins the words around it: "R0 1" becomes "R01".
        if (is_space_or_control(c)) {
            ++s;
        } else if (is_opchar(c)) {
            if (static_cast<std::size_t>(body_end - t) < cell_size) return nullptr;
            std::size_t n = 0;
            // Operators written without a gap share a cell: "=-5" gives "=- " and 5, "= -5" gives
            // two cells.
            t[n++] = *s++;
            while (n < cell_size && is_opchar(*s) && *s != ';') t[n++] = *s++;
            while (n < cell_size) t[n++] = ' ';
            t += cell_size;
        } else {
            if (t == body_end) return nullptr;
            *t++ = *s++;
        }
    }
}

}  // namespace tools
