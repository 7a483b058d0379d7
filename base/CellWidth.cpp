#include "base/CellWidth.h"

#include <locale.h>
#include <wchar.h>

#include <atomic>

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
    // The widths of the Basic Multilingual Plane as found (the width + 2; 0: not asked yet):
    // the screen asks for the same few characters (frames, scroll bars) thousands of times
    // a second, and every answer of the C library costs two locale switches.
    static std::atomic<signed char> known[0x10000];
    if (c < 0x10000) {
        if (const int k = known[c].load(std::memory_order_relaxed)) return k - 2;
    }
    const locale_t utf8 = Utf8Locale();
    if (utf8 == nullptr) return -1;
    const locale_t previous = uselocale(utf8);
    const int width = wcwidth(static_cast<wchar_t>(c));
    uselocale(previous);
    if (c < 0x10000) known[c].store(static_cast<signed char>(width + 2), std::memory_order_relaxed);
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
