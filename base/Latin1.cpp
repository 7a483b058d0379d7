/*
 * Converts text between Latin-1 and UTF-8 one character at a time, by way of the code point both
 * share.
 */
#include "base/Latin1.h"

#include "base/Utf8.h"

namespace base::latin1 {

std::string ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    // Without the cast, a byte from 0x80 up would turn into a huge code point where char is
    // signed.
    for (char c : latin1) utf8::Append(out, static_cast<unsigned char>(c));
    return out;
}

bool FromUtf8(std::string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size();) {
        const utf8::Char c = utf8::Decode(text, i);
        if (!c.valid || c.codePoint > 0xFF) return false;
        out.push_back(static_cast<char>(c.codePoint));
        i += c.length;
    }
    return true;
}

}  // namespace base::latin1
