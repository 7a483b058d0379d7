#pragma once
// Text from outside the program (files, table names, typed bytes, messages of a damaged
// database) made safe to write to a terminal: it can never carry an escape sequence.

#include <string>
#include <string_view>

namespace base {

// Every C0 control character (tab included), DEL and every C1 control (U+0080 to U+009F)
// becomes "?"; every malformed UTF-8 byte becomes U+FFFD. Everything else is kept.
std::string SafeText(std::string_view text);

}  // namespace base
