#pragma once
// UTF-8 one character at a time, the one way every program counts, cuts and shows text.
// A byte that does not start a well-formed character (stray continuation byte, overlong
// form, surrogate, beyond U+10FFFF, cut-off sequence) is a character of its own, one byte
// long, so every byte string has a definite character count and can be shown and edited.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base::utf8 {

inline constexpr char32_t kReplacement = U'\uFFFD';

struct Char {
    char32_t codePoint;   // the byte value itself when !valid
    std::uint8_t length;  // bytes taken, 1 to 4
    bool valid;
};

inline bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character starting at s[i]; i < s.size().
inline Char Decode(std::string_view s, std::size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    const std::size_t left = s.size() - i;
    const unsigned char b0 = p[0];
    if (b0 < 0x80) return {b0, 1, true};
    auto cont = [&](std::size_t k) { return k < left && IsContinuation(p[k]); };
    if (b0 >= 0xC2 && b0 <= 0xDF && cont(1)) {
        return {char32_t((b0 & 0x1F) << 6 | (p[1] & 0x3F)), 2, true};
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && cont(1) && cont(2)) {
        const char32_t cp = (b0 & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) return {cp, 3, true};
    } else if (b0 >= 0xF0 && b0 <= 0xF4 && cont(1) && cont(2) && cont(3)) {
        const char32_t cp =
            (b0 & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
        if (cp >= 0x10000 && cp <= 0x10FFFF) return {cp, 4, true};
    }
    return {b0, 1, false};
}

// Byte offset just after the first `count` characters of s (s.size() when it has fewer),
// and the number of characters actually passed.
struct Prefix {
    std::size_t bytes;
    std::size_t chars;
};
inline Prefix PrefixOf(std::string_view s, std::size_t count) {
    std::size_t i = 0, n = 0;
    while (n < count && i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        i += b < 0x80 ? 1 : Decode(s, i).length;
        ++n;
    }
    return {i, n};
}

// Number of characters in s.
std::size_t Length(std::string_view s);
// The first `count` characters of s (all of it when shorter), never ending inside one.
inline std::string_view FirstChars(std::string_view s, std::size_t count) {
    return s.substr(0, PrefixOf(s, count).bytes);
}

// The characters as code points; a malformed byte becomes U+FFFD.
std::u32string DecodeAll(std::string_view s);
void Append(std::string& out, char32_t c);
std::string Encode(char32_t c);
std::string Encode(std::u32string_view text);

// Upper case of ASCII and Latin-1 letters; every other character unchanged.
char32_t UpperLatin1(char32_t c);

}  // namespace base::utf8
