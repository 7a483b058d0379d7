#pragma once
// UTF-8 text of the model as code points: texts are stored as UTF-8, and widths, cursor
// positions and cuts count characters. Malformed bytes decode to U+FFFD one byte each, so
// any byte string can be shown and edited without failing.

#include <cstddef>
#include <string>
#include <string_view>

namespace screen::utf8 {

std::u32string Decode(std::string_view text);
std::string Encode(std::u32string_view text);
std::string Encode(char32_t c);
std::size_t Length(std::string_view text);
// Upper case of ASCII and Latin-1 letters (access keys compare this way); others unchanged.
char32_t Upper(char32_t c);

}  // namespace screen::utf8
