#pragma once
// What the fuzz targets check besides the sanitizers: a broken promise aborts with the
// condition and its place, so libFuzzer keeps the input as a finding.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/Utf8.h"

#define FUZZ_CHECK(condition)                                         \
    do {                                                              \
        if (!(condition)) fuzz::Fail(#condition, __FILE__, __LINE__); \
    } while (false)

namespace fuzz {

[[noreturn]] inline void Fail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

inline bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

// Well-formed UTF-8 throughout.
inline bool ValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const base::utf8::Char c = base::utf8::Decode(s, i);
        if (!c.valid) return false;
        i += c.length;
    }
    return true;
}

// Well-formed UTF-8 with no control character but those in `allowed`.
inline bool PrintableText(std::string_view s, std::u32string_view allowed = {}) {
    for (std::size_t i = 0; i < s.size();) {
        const base::utf8::Char c = base::utf8::Decode(s, i);
        if (!c.valid || (IsControl(c.codePoint) && allowed.find(c.codePoint) == allowed.npos))
            return false;
        i += c.length;
    }
    return true;
}

}  // namespace fuzz
