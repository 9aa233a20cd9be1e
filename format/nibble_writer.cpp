#include "format/nibble_writer.h"

#include <array>
#include <bit>

namespace t01 {

namespace {

constexpr unsigned escape = 7;

// Prefix and value width of the plain forms of 1 to 8 nibbles.
struct PlainForm {
    std::uint32_t prefix;  // the form's leading bits, in place
    std::uint32_t max;     // the largest value it carries
};
constexpr std::array<PlainForm, 9> plain_forms = {{
    {0, 0},
    {0x0, 0x7},
    {0x80, 0x3f},
    {0xc00, 0x1ff},
    {0xe000, 0xfff},
    {0xf0000, 0x7fff},
    {0xf80000, 0x3ffff},
    {0xfc00000, 0x1fffff},
    {0xfe000000, 0xffffff},
}};

// The L nibbles of `word`, high first.
void put_word(NibbleWriter& w, std::uint64_t word, unsigned length) {
    for (unsigned i = length; i-- > 0;) put_nibble(w, static_cast<unsigned>(word >> (4 * i)) & 0xf);
}

void put_plain(NibbleWriter& w, std::uint32_t v, unsigned length) {
    put_word(w, plain_forms[length].prefix | v, length);
}

// A long form: f f, its class nibble, zeros, and the value in the last
// eight nibbles.
void put_long(NibbleWriter& w, std::uint32_t v, unsigned length, unsigned class_nibble) {
    put_nibble(w, 0xf);
    put_nibble(w, 0xf);
    put_nibble(w, class_nibble);
    for (unsigned i = 0; i < length - 11; ++i) put_nibble(w, 0);
    put_word(w, v, 8);
}

void put_code(NibbleWriter& w, unsigned code) {
    put_nibble(w, escape);
    put_nibble(w, code >> 4);
    put_nibble(w, code & 0xf);
}

void put_little_endian(NibbleWriter& w, std::uint64_t v, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) {
        unsigned byte = static_cast<unsigned>(v >> (8 * i)) & 0xff;
        put_nibble(w, byte >> 4);
        put_nibble(w, byte & 0xf);
    }
}

unsigned shortest_plain(std::uint32_t v) {
    if (v <= 6) return 1;  // 7 is the escape; 0..6 stand for themselves
    for (unsigned length = 2; length <= 8; ++length)
        if (v <= plain_forms[length].max) return length;
    return 0;
}

// Nibbles of the shift forms 7 b 8 s x and 7 b 9 s x. An inner value above
// 24 bits would take 10 nibbles or more, which never beats the 10 of the
// byte-count form, so it is counted as 10.
unsigned shifted_length(std::uint32_t s, std::uint32_t x) {
    unsigned xs = shortest_plain(x);
    return 3 + shortest_plain(s) + (xs ? xs : 10);
}

}  // namespace

void put_nibble(NibbleWriter& w, unsigned nibble) {
    nibble &= 0xf;
    if (w.half) w.bytes.back() |= static_cast<std::uint8_t>(nibble);
    else w.bytes.push_back(static_cast<std::uint8_t>(nibble << 4));
    w.half = !w.half;
}

void put_byte_nibbles(NibbleWriter& w, std::span<const std::uint8_t> bytes) {
    if (!w.half) {
        w.bytes.insert(w.bytes.end(), bytes.begin(), bytes.end());
        return;
    }
    for (std::uint8_t b : bytes) {
        put_nibble(w, b >> 4);
        put_nibble(w, b & 0xf);
    }
}

std::size_t nibble_count(const NibbleWriter& w) { return 2 * w.bytes.size() - (w.half ? 1 : 0); }

void put_number(NibbleWriter& w, std::uint32_t v) {
    if (v == 0xffffffff) {
        put_number_as(w, v, NumberForm::minus1);
        return;
    }
    // The plain form (or the 10-nibble byte-count form above 24 bits),
    // unless a smaller value shifted left (7 b 8), or shifted with one-bits
    // below (7 b 9), is shorter: 2^18 takes 7 nibbles plain but 6 as
    // 7 b 8 9 2 1. Such forms take at least 5 nibbles.
    const unsigned plain = shortest_plain(v);
    unsigned best = plain ? plain : 10;
    unsigned code = 0;
    std::uint32_t best_shift = 0;
    for (std::uint32_t s = 1; s < 32 && best > 5; ++s) {
        std::uint32_t ones = (std::uint32_t{1} << s) - 1;
        std::uint32_t low = v & ones;
        if (low != 0 && low != ones) continue;
        unsigned length = shifted_length(s, v >> s);
        if (length < best) {
            best = length;
            code = low == 0 ? 0xb8 : 0xb9;
            best_shift = s;
        }
    }
    if (code == 0) {
        if (plain) put_plain(w, v, plain);
        else put_number_as(w, v, NumberForm::bytes4);
        return;
    }
    put_code(w, code);
    put_number(w, best_shift);
    put_number(w, v >> best_shift);
}

bool put_number_as(NibbleWriter& w, std::uint32_t v, NumberForm form) {
    switch (form) {
        case NumberForm::shortest:
            put_number(w, v);
            return true;
        case NumberForm::plain1: case NumberForm::plain2: case NumberForm::plain3:
        case NumberForm::plain4: case NumberForm::plain5: case NumberForm::plain6:
        case NumberForm::plain7: case NumberForm::plain8: {
            unsigned length = static_cast<unsigned>(form) - static_cast<unsigned>(NumberForm::plain1) + 1;
            // A lone 7 is the escape, not the value.
            if (v > plain_forms[length].max || (length == 1 && v == escape)) return false;
            put_plain(w, v, length);
            return true;
        }
        case NumberForm::plain16: put_long(w, v, 16, 0x0); return true;
        case NumberForm::plain20: put_long(w, v, 20, 0x8); return true;
        case NumberForm::plain24: put_long(w, v, 24, 0xc); return true;
        case NumberForm::plain32: put_long(w, v, 32, 0xe); return true;
        case NumberForm::bytes1: case NumberForm::bytes2: case NumberForm::bytes3:
        case NumberForm::bytes4: case NumberForm::bytes5: case NumberForm::bytes6: {
            unsigned n = static_cast<unsigned>(form) - static_cast<unsigned>(NumberForm::bytes1) + 1;
            if (n < 4 && (std::uint64_t{v} >> (8 * n)) != 0) return false;
            put_nibble(w, escape);
            put_nibble(w, n);
            put_word(w, v, 2 * n);  // bytes above the fourth are zeros
            return true;
        }
        case NumberForm::shift:
        case NumberForm::ones: {
            bool ones = form == NumberForm::ones;
            std::uint32_t s = static_cast<std::uint32_t>(ones ? std::countr_one(v) : std::countr_zero(v));
            if (s >= 32) s = 0;  // 0 or all ones: no shift
            put_code(w, ones ? 0xb9 : 0xb8);
            put_number(w, s);
            put_number(w, s == 0 ? v : v >> s);
            return true;
        }
        case NumberForm::counted: {
            unsigned n = 1;
            while (n < 8 && (std::uint64_t{v} >> (4 * n)) != 0) ++n;
            put_code(w, 0xba);
            put_number(w, n);
            put_word(w, v, n);
            return true;
        }
        case NumberForm::le16:
            if (v > 0xffff) return false;
            put_code(w, 0xbc);
            put_little_endian(w, v, 2);
            return true;
        case NumberForm::le32:
            put_code(w, 0xbd);
            put_little_endian(w, v, 4);
            return true;
        case NumberForm::le64:
            put_code(w, 0xbe);
            put_little_endian(w, v, 8);
            return true;
        case NumberForm::minus1:
            if (v != 0xffffffff) return false;
            put_nibble(w, escape);
            put_nibble(w, 0);
            return true;
    }
    return false;
}

std::optional<NumberForm> number_form_named(std::string_view name) {
    static constexpr std::pair<std::string_view, NumberForm> names[] = {
        {"shortest", NumberForm::shortest}, {"plain1", NumberForm::plain1},
        {"plain2", NumberForm::plain2},     {"plain3", NumberForm::plain3},
        {"plain4", NumberForm::plain4},     {"plain5", NumberForm::plain5},
        {"plain6", NumberForm::plain6},     {"plain7", NumberForm::plain7},
        {"plain8", NumberForm::plain8},     {"plain16", NumberForm::plain16},
        {"plain20", NumberForm::plain20},   {"plain24", NumberForm::plain24},
        {"plain32", NumberForm::plain32},   {"bytes1", NumberForm::bytes1},
        {"bytes2", NumberForm::bytes2},     {"bytes3", NumberForm::bytes3},
        {"bytes4", NumberForm::bytes4},     {"bytes5", NumberForm::bytes5},
        {"bytes6", NumberForm::bytes6},     {"shift", NumberForm::shift},
        {"ones", NumberForm::ones},         {"counted", NumberForm::counted},
        {"le16", NumberForm::le16},         {"le32", NumberForm::le32},
        {"le64", NumberForm::le64},         {"minus1", NumberForm::minus1},
    };
    for (const auto& [n, f] : names)
        if (n == name) return f;
    return std::nullopt;
}

}  // namespace t01
