// The pass walks the text once. At each position, after its blanks:
//
//   NUL                  the end: answer the output position
//   CR or LF             copied; the next text starts a line
//   "#"                  a preprocessor line, copied up to its line end and
//                        with the line ends behind it; a line that ends in
//                        "\" takes the next line with it, blanks and all
//   "//"                 a line comment, copied the same way
//   "KURVM_HEADER();"    copied; code mode on
//   "brix_code(1);"/(0)  code mode on/off; not copied
//   anything else        in code mode, the first such text of a line gets
//                        the line prefix "_ "; then the text up to the next
//                        ";", line end or NUL is looked at: without a ";"
//                        on the line, or with a quote in it, it is copied as
//                        it is; otherwise it is a statement, which is
//                        translated when it fits a form and copied when not
//
// Blanks that the pass skips are never written, so blanks at the start of
// a line, between statements and before a line end disappear; blanks inside
// copied text stay.
#include "tools/brix/brix_translate.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "tools/brix/brix_chars.h"
#include "tools/brix/forms.h"
#include "tools/brix/normalize.h"
#include "tools/common/out_cursor.h"
#include "tools/common/scan.h"
#include "tools/common/tool_exit.h"

namespace tools {
namespace {

constexpr std::string_view header_keyword = "KURVM_HEADER();";
constexpr std::string_view code_on_keyword = "brix_code(1);";
constexpr std::string_view code_off_keyword = "brix_code(0);";
constexpr std::string_view line_prefix = "_ ";

bool starts_with(const char* p, std::string_view word) {
    return std::strncmp(p, word.data(), word.size()) == 0;
}

// Copies the text up to the line end (or the NUL), then the line ends
// behind it; answers the position behind them.
const char* copy_line(const char* p, OutCursor& out, bool& ends_in_backslash) {
    const char* e = p;
    while (*e && !is_line_end(*e)) ++e;
    ends_in_backslash = e > p && e[-1] == '\\';
    const char* f = e;
    while (is_line_end(*f)) ++f;
    put(out, p, static_cast<std::size_t>(f - p));
    return f;
}

const char* copy_preprocessor_line(const char* p, OutCursor& out) {
    bool continued = false;
    do p = copy_line(p, out, continued);
    while (continued && *p);
    return p;
}

// Stops of the line-level scan: ";", CR, LF and NUL; quotes are noted.
enum class ScanClass : unsigned char { plain, stop, quote };

constexpr std::array<ScanClass, 256> scan_table = [] {
    std::array<ScanClass, 256> t{};
    t[';'] = t['\r'] = t['\n'] = t['\0'] = ScanClass::stop;
    t['"'] = t['\''] = ScanClass::quote;
    return t;
}();

// Ends the run for a statement too long for the statement buffer; names
// the line it starts on.
[[noreturn]] void statement_too_large(const char* text, const char* stmt) {
    unsigned line = 1;
    for (const char* p = text; p < stmt; ++p) line += *p == '\n';
    std::fprintf(stderr, "too large statement: line %u, over %zu bytes\n", line, stmt_buffer_size);
    tool_exit(1);
}

}  // namespace

char* brix_translate(std::string_view whole, std::span<char> output) {
    const char* const text = whole.data();
    // string_view's find looks for the "/" with memchr; glibc's i386
    // strstr took a sixth of the whole pass (brix_bench, 2026-12).
    const void* nul = std::memchr(text, '\0', whole.size());
    if (nul) whole = whole.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text));
    if (whole.find("/*") != std::string_view::npos) {
        std::fputs("find: '/*'\n", stderr);
        return nullptr;
    }
    // Allocated once, and only its first page or so is ever touched (each
    // statement is read only up to its closing NUL); a zeroed allocation
    // per run had the kernel hand out and clear all 16 pages.
    static std::array<char, stmt_buffer_size> stmt_buffer;
    const std::span<char> stmt{stmt_buffer};
    OutCursor out = make_out_cursor(output);
    bool code_mode = false;
    bool line_start = true;

    const char* p = text;
    for (;;) {
        p = skip_blanks(p);
        char c = *p;
        if (c == '\0') return out.pos;
        if (is_line_end(c)) {
            put(out, c);
            ++p;
            line_start = true;
            continue;
        }
        if (c == '#') {
            p = copy_preprocessor_line(p, out);
            line_start = true;
            continue;
        }
        if (c == '/' && p[1] == '/') {
            bool unused;
            p = copy_line(p, out, unused);
            line_start = true;
            continue;
        }
        if (c == 'K' && starts_with(p, header_keyword)) {
            put(out, header_keyword);
            p += header_keyword.size();
            code_mode = true;
            continue;
        }
        if (c == 'b' && (starts_with(p, code_on_keyword) || starts_with(p, code_off_keyword))) {
            code_mode = starts_with(p, code_on_keyword);
            p += code_on_keyword.size();  // both keywords are as long
            continue;
        }
        if (line_start && code_mode) {
            put(out, line_prefix);
            line_start = false;
        }

        const char* q = p;
        bool quoted = false;
        for (ScanClass k; (k = scan_table[static_cast<unsigned char>(*q)]) != ScanClass::stop; ++q)
            quoted |= k == ScanClass::quote;
        if (*q != ';' || quoted) {
            put(out, p, static_cast<std::size_t>(q - p));
            p = q;
            continue;
        }

        // A statement, p to q with its ";". Declarations are not supported.
        if (p[0] == 'i' && p[1] == 'n' && p[2] == 't' && is_space_or_control(p[3])) return nullptr;
        const char* after = normalize_stmt(p, stmt);
        if (!after) statement_too_large(text, p);
        if (!translate_stmt(stmt.data(), out)) put(out, p, static_cast<std::size_t>(after - p));
        p = after;
    }
}

}  // namespace tools
