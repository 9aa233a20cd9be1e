// Cursor scanners over a NUL-terminated text, shared by the text passes.
//
// Each takes a position and answers the new one; none ever moves past the
// terminating NUL.
#pragma once

namespace tools {

// Blanks are the space and the horizontal tab only; line ends and other
// control characters are not blanks.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The first position at or after `p` that holds no blank.
inline const char* skip_blanks(const char* p) {
    while (is_blank(*p)) ++p;
    return p;
}

// Just behind the first ')' at or after `p`, or the terminating NUL.
inline const char* skip_paren(const char* p) {
    while (*p && *p != ')') ++p;
    return *p ? p + 1 : p;
}

// skip_paren, then just behind the first ';' from there, or the NUL.
inline const char* skip_stmt(const char* p) {
    p = skip_paren(p);
    while (*p && *p != ';') ++p;
    return *p ? p + 1 : p;
}

}  // namespace tools
