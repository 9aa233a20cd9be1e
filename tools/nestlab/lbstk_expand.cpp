// The directives, s a stack number (0 to 3), n a count, k a repeat, d an
// offset, i an index; the text they consume goes, what they write stays:
//
//   lbstk0(x);           nothing (x, of the first lbstk0 only, was read as
//                        the first label before the walk)
//   lbstk1(s,n,k);       push next_label k * mul times onto stack s, then
//                        next_label += n
//   lbstk2(s,d)          pop stack s; write the value + d
//   lbstk3(n);           a block: blk_base = next_label, sz = n,
//                        next_label += n
//   lbstk4(i)            write blk_base + i; i must be below sz
//   lbstk5("name",d      write DB(0x..,0x..,0x..,0x.. with the bytes of the
//                        file's start + d; the ")" behind d is plain text
//
// Directives with ";" consume through the first ")" behind their numbers
// and then through the first ";" behind that (or to the end of the text),
// dropping what lies between. The keywords are found anywhere in the text,
// in words, comments and quotes alike.
//
// Each directive that reads a stack checks its number and fill first, so a
// stack number outside 0 to 3 or a push beyond 65,536 entries is a
// directive error like a pop from an empty stack. All label arithmetic is
// 32-bit and wraps.
#include "tools/nestlab/lbstk_expand.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "tools/common/frame.h"
#include "tools/common/getnum.h"
#include "tools/common/out_cursor.h"
#include "tools/common/scan.h"

namespace tools {
namespace {

struct LabelState {
    std::int32_t next_label;  // the next label number to hand out
    std::int32_t blk_base;    // first label of the current block, -1 before one
    std::int32_t sz;          // size of the current block, -1 before one
    std::int32_t mul;         // repeat factor of lbstk1 ("mul:")
    std::int32_t flags;       // "flags:"
    std::array<std::uint32_t, label_stacks> stkp;  // entries on each stack
    std::array<std::array<std::int32_t, label_stack_entries>, label_stacks> stack;
};

constexpr std::string_view keyword_stem = "lbstk";  // then "0".."5" and "("
constexpr std::size_t keyword_len = 7;

std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

void put_decimal(OutCursor& out, std::int32_t value) {
    char digits[12];
    auto r = std::to_chars(digits, digits + sizeof digits, value);
    const std::size_t n = static_cast<std::size_t>(r.ptr - digits);
    // Told to the compiler, which otherwise warns about the copies of put
    // for longer pieces.
    if (n > sizeof digits) __builtin_unreachable();
    put(out, digits, n);
}

// "DB(0x%02X,0x%02X,0x%02X,0x%02X", most significant byte first.
void put_data_head(OutCursor& out, std::uint32_t address) {
    static constexpr char hex[] = "0123456789ABCDEF";
    char text[] = "DB(0x00,0x00,0x00,0x00";
    for (int b = 0; b < 4; ++b) {
        unsigned byte = (address >> (24 - 8 * b)) & 0xFF;
        text[5 + 5 * b] = hex[byte >> 4];
        text[6 + 5 * b] = hex[byte & 15];
    }
    put(out, text, sizeof text - 1);
}

// The next argument of lbstk1 and lbstk2: a number and one "," behind it.
std::int32_t next_arg(const char*& c) {
    std::int32_t v = getnum(c);
    if (*c == ',') ++c;
    return v;
}

bool stack_number_ok(const char* directive, std::int32_t s) {
    if (s >= 0 && s < label_stacks) return true;
    std::fprintf(stderr, "%s: error: stack %d not in 0..3\n", directive, s);
    return false;
}

// Carries out the directive `kind` ('0' to '5') whose arguments begin at
// `c`; answers where the walk goes on, or nullptr after a directive error.
const char* run_directive(char kind, const char* c, LabelState& st, FilenameTable& table, OutCursor& out) {
    switch (kind) {
    case '0':
        return skip_stmt(c);
    case '1': {
        std::int32_t s = next_arg(c);
        std::int32_t n = next_arg(c);
        std::int32_t k = getnum(c);
        if (!stack_number_ok("lbstk1", s)) return nullptr;
        std::int32_t count = wrap_mul(k, st.mul);
        if (count > 0) {
            std::uint32_t& top = st.stkp[static_cast<std::size_t>(s)];
            if (static_cast<std::uint32_t>(count) > label_stack_entries - top) {
                std::fprintf(stderr, "lbstk1: error: stkp[%d] > %zu\n", s, label_stack_entries);
                return nullptr;
            }
            std::int32_t* slot = st.stack[static_cast<std::size_t>(s)].data() + top;
            std::fill(slot, slot + count, st.next_label);
            top += static_cast<std::uint32_t>(count);
        }
        st.next_label = wrap_add(st.next_label, n);
        return skip_stmt(c);
    }
    case '2': {
        std::int32_t s = next_arg(c);
        std::int32_t d = getnum(c);
        if (!stack_number_ok("lbstk2", s)) return nullptr;
        std::uint32_t& top = st.stkp[static_cast<std::size_t>(s)];
        if (top == 0) {
            std::fprintf(stderr, "lbstk2: error: stkp[%d] < 0\n", s);
            return nullptr;
        }
        put_decimal(out, wrap_add(st.stack[static_cast<std::size_t>(s)][--top], d));
        return skip_paren(c);
    }
    case '3': {
        std::int32_t n = getnum(c);
        st.blk_base = st.next_label;
        st.sz = n;
        st.next_label = wrap_add(st.next_label, n);
        return skip_stmt(c);
    }
    case '4': {
        std::int32_t i = getnum(c);
        if (!(i < st.sz)) {
            std::fprintf(stderr, "lbstk4: error: i=%d (sz=%d)\n", i, st.sz);
            return nullptr;
        }
        put_decimal(out, wrap_add(st.blk_base, i));
        return skip_paren(c);
    }
    default: {  // '5'
        // The scan stored the name of every lbstk5 it met, but a directive
        // before this one may have consumed text into the middle of a
        // lbstk5, so that this one reads other quotes than the scan did.
        const char* open = std::strchr(c, '"');
        const char* close = open ? std::strchr(open + 1, '"') : nullptr;
        const char* comma = close ? std::strchr(close + 1, ',') : nullptr;
        if (!comma) {
            std::fputs("lbstk5: syntax error\n", stderr);
            return nullptr;
        }
        c = comma + 1;
        std::int32_t d = getnum(c);
        const FilenameEntry* entry =
            find_filename(table, open + 1, static_cast<std::size_t>(close - (open + 1)));
        if (!entry) {
            std::fputs("lbstk5: error: unknown filename\n", stderr);
            return nullptr;
        }
        put_data_head(out, static_cast<std::uint32_t>(wrap_add(entry->start, d)));
        return c;
    }
    }
}

}  // namespace

char* lbstk_expand(const char* text, std::span<char> output, FilenameTable& table, std::int32_t mul,
                   std::int32_t flags) {
    auto st = std::make_unique_for_overwrite<LabelState>();
    st->stkp.fill(0);
    st->next_label = 0;
    if (const char* first = std::strstr(text, "lbstk0(")) {
        const char* c = first + keyword_len;
        st->next_label = getnum(c);
    }
    st->blk_base = -1;
    st->sz = -1;
    st->mul = mul;
    st->flags = flags;
    if (flags & flag_report) std::printf("lbstk0=%d, mul=%d, flags=%d\n", st->next_label, mul, flags);

    OutCursor out = make_out_cursor(output);
    const std::string_view all(text);
    std::size_t pos = 0;
    for (;;) {
        std::size_t k = all.find(keyword_stem, pos);
        if (k == std::string_view::npos) {
            put(out, all.substr(pos));
            break;
        }
        char kind = text[k + keyword_stem.size()];  // the NUL at worst
        if (kind < '0' || kind > '5' || text[k + keyword_stem.size() + 1] != '(') {
            put(out, all.substr(pos, k + 1 - pos));
            pos = k + 1;
            continue;
        }
        put(out, all.substr(pos, k - pos));
        const char* next = run_directive(kind, text + k + keyword_len, *st, table, out);
        if (!next) return nullptr;
        pos = static_cast<std::size_t>(next - text);
    }

    for (int s = 0; s < label_stacks; ++s) {
        if (st->stkp[static_cast<std::size_t>(s)] != 0) {
            std::fprintf(stderr, "nestlab: error: stkp[%d] != 0\n", s);
            return nullptr;
        }
    }
    return out.pos;
}

}  // namespace tools
