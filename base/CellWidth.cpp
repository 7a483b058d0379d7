#include "base/CellWidth.h"

#include <locale.h>
#include <wchar.h>

#include "base/Utf8.h"

namespace base {

namespace {

// The C library's idea of a UTF-8 locale: C.UTF-8 is built into glibc; the others are
// tried for systems that lack it. Null when none exists (then only ASCII is known).
locale_t Utf8Locale() {
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (locale_t l = newlocale(LC_CTYPE_MASK, name, locale_t(nullptr))) return l;
        }
        return locale_t(nullptr);
    }();
    return locale;
}

}  // namespace

int CellWidth(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return 1;
    if (c < 0xA0) return -1;  // C0 controls, DEL and C1 controls
    const locale_t utf8 = Utf8Locale();
    if (utf8 == nullptr) return -1;
    const locale_t previous = uselocale(utf8);
    const int width = wcwidth(static_cast<wchar_t>(c));
    uselocale(previous);
    return width;
}

int TextCells(std::string_view text) {
    int cells = 0;
    for (std::size_t i = 0; i < text.size();) {
        const utf8::Char c = utf8::Decode(text, i);
        const int w = c.valid ? CellWidth(c.codePoint) : -1;
        cells += w < 0 ? 1 : w;
        i += c.length;
    }
    return cells;
}

}  // namespace base
