#pragma once
// ISO-8859-1, the single-byte text of the data files, to and from UTF-8.

#include <string>
#include <string_view>

namespace base::latin1 {

// Every byte is the character of the same code.
std::string ToUtf8(std::string_view latin1);
// Appends the Latin-1 bytes of a UTF-8 text to `out`; false (with `out` holding what came
// before the offending character) when the text holds a character beyond U+00FF or a
// malformed byte.
bool FromUtf8(std::string_view utf8, std::string& out);

}  // namespace base::latin1
