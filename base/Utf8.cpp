/*
 * Counts, decodes, encodes and capitalizes text by code point, with Decode for the way in and
 * Append for the way out. Decode gives a malformed byte a length of 1, so the loops over bytes
 * move on whatever they meet.
 */
#include "base/Utf8.h"

namespace base::utf8 {

std::size_t Length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) {
        const auto b = static_cast<unsigned char>(s[i]);
        // ASCII takes a short way past Decode.
        i += b < 0x80 ? 1 : Decode(s, i).length;
    }
    return n;
}

std::u32string DecodeAll(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const Char c = Decode(s, i);
        out.push_back(c.valid ? c.codePoint : kReplacement);
        i += c.length;
    }
    return out;
}

// The leading byte tells the length and the others carry 6 bits each: é, U+00E9, becomes 0xC0 | 3
// = 0xC3 and 0x80 | 0x29 = 0xA9.
void Append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string Encode(char32_t c) {
    std::string out;
    Append(out, c);
    return out;
}

std::string Encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) Append(out, c);
    return out;
}

// ß and ÿ stay as they are, since Latin-1 has no capital for them.
char32_t UpperLatin1(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - U'a' + U'A';
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // à..þ, not the division sign
    return c;
}

}  // namespace base::utf8
