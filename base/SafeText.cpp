/*
 * Copies text character by character, replacing what a terminal could take as a command.
 */
#include "base/SafeText.h"

#include "base/Utf8.h"

namespace base {

std::string SafeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const utf8::Char c = utf8::Decode(text, i);
        if (!c.valid) {
            utf8::Append(out, utf8::kReplacement);
        } else if (c.codePoint < 0x20 || (c.codePoint >= 0x7F && c.codePoint < 0xA0)) {
            out.push_back('?');
        } else {
            out.append(text.substr(i, c.length));
        }
        // A malformed byte has length 1, so the character after it is still read.
        i += c.length;
    }
    return out;
}

}  // namespace base
