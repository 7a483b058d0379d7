// Captions: access keys marked with "&", and the names of shortcut keys after a tab.
#include <cctype>

#include "base/NoCase.h"
#include "base/Utf8.h"
#include "lookup/screen/Form.h"

namespace screen {

// The first "&" before a character other than "&" gives accessIndex, counted in the text without
// its marks. "A&&B &Go" becomes "A&B Go" with accessIndex 4 and the key taken from "G". Later
// marks are dropped without changing either field, and a "&" at the very end stays as text.
CaptionText ParseCaption(std::string_view caption, bool accessKeys) {
    CaptionText out;
    out.text = base::utf8::DecodeAll(caption);
    // Most captions have no "&" (texts of records, counters): they are shown as decoded.
    if (!accessKeys || out.text.find(U'&') == std::u32string::npos) return out;
    const std::u32string text = std::move(out.text);
    out.text.clear();
    out.text.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (accessKeys && text[i] == U'&' && i + 1 < text.size()) {
            ++i;  // "&&" shows one "&"
            if (text[i] != U'&' && out.accessIndex < 0) {
                out.accessIndex = static_cast<int>(out.text.size());
                out.accessKey = base::utf8::UpperLatin1(text[i]);
            }
        }
        out.text.push_back(text[i]);
    }
    return out;
}

// Gives the key code and the shift mask, or {0, 0} for a name it does not know. "Shift+Ctrl+F5"
// gives F1 + 4 with ShiftMask | CtrlMask.
std::pair<int, int> ParseShortcut(std::string_view name) {
    int shift = 0;
    std::string rest(name);
    auto take = [&rest](std::string_view prefix) {
        // A prefix must leave something after it, so "ctrl+" alone is not taken and ends as {0,
        // 0}.
        if (rest.size() <= prefix.size() || !base::StartsWithNoCase(rest, prefix)) return false;
        rest.erase(0, prefix.size());
        return true;
    };
    // Runs until a pass takes no prefix, so the prefixes may come in any order.
    for (bool more = true; more;) {
        more = false;
        if (take("ctrl+")) shift |= CtrlMask, more = true;
        if (take("shift+")) shift |= ShiftMask, more = true;
        if (take("alt+")) shift |= AltMask, more = true;
    }
    const std::string upper = base::UpperAscii(rest);
    if (upper.size() == 1 && std::isalnum(static_cast<unsigned char>(upper[0])))
        return {upper[0], shift};
    // "F" alone was handled above as a letter. Two digits at most keep n small; "F0" and "F13" are
    // refused.
    if (upper.size() >= 2 && upper.size() <= 3 && upper[0] == 'F') {
        int n = 0;
        for (std::size_t i = 1; i < upper.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(upper[i]))) return {0, 0};
            n = n * 10 + (upper[i] - '0');
        }
        if (n >= 1 && n <= 12) return {key::F1 + n - 1, shift};
        return {0, 0};
    }
    static const std::pair<const char*, int> named[] = {
        {"DEL", key::Delete},    {"DELETE", key::Delete}, {"INS", key::Insert},
        {"INSERT", key::Insert}, {"HOME", key::Home},     {"END", key::End},
        {"PGUP", key::PageUp},   {"PGDN", key::PageDown}, {"BKSP", key::Backspace}};
    for (const auto& [n, code] : named)
        if (upper == n) return {code, shift};
    return {0, 0};
}

}  // namespace screen
