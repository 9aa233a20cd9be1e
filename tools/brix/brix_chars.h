// Character classes of the brix translation.
//
// A statement is made of words and operator characters; everything with a
// code of 32 or less between them is dropped when it is normalized. The 25
// operator characters are ! % & ( ) * + , - . / : ; < = > ? [ \ ] ^ { | } ~;
// every other character above 32 (letters, digits, '"', '#', '$', '\'', '@',
// '_', '`' and every code from 127 up) is a word character.
#pragma once

#include <array>

namespace tools {

inline constexpr char operator_chars[] = "!%&()*+,-./:;<=>?[\\]^{|}~";

inline constexpr std::array<bool, 256> opchar_table = [] {
    std::array<bool, 256> t{};
    for (const char* p = operator_chars; *p; ++p) t[static_cast<unsigned char>(*p)] = true;
    return t;
}();

constexpr bool is_opchar(char c) { return opchar_table[static_cast<unsigned char>(c)]; }

// Dropped by normalization: blanks, line ends and every other control code.
constexpr bool is_space_or_control(char c) { return static_cast<unsigned char>(c) <= 32; }

// Register names take 0-9 and upper-case A-F only.
constexpr bool is_hexdigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr bool is_line_end(char c) { return c == '\r' || c == '\n'; }

}  // namespace tools
