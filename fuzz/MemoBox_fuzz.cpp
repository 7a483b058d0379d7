// The memo window's multi-line text box (txtMemo of frmMemo) given any text and then any
// keys, typed characters, pastes, mouse clicks and texts set by the program. After every
// event the cursor stands inside the text and never between the CR and LF of a line break;
// typing never takes a text of at most 16,384 characters (or the box's limit) beyond that;
// a well-formed text with CR LF line breaks stays one; the cursor's line is shown; every
// shown cell is printable.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <string>

#include "base/Utf8.h"
#include "fuzz/Checks.h"
#include "lookup/forms/FrmMemo.h"
#include "lookup/screen/Application.h"
#include "lookup/screen/Form.h"
#include "lookup/screen/HeadlessView.h"

namespace {

using screen::key::Backspace, screen::key::Delete, screen::key::Down, screen::key::End,
    screen::key::Enter, screen::key::Escape, screen::key::Home, screen::key::Insert,
    screen::key::Left, screen::key::PageDown, screen::key::PageUp, screen::key::Right,
    screen::key::Tab, screen::key::Up, screen::CtrlMask, screen::ShiftMask;

struct Key {
    int code, shift;
};
constexpr std::array<Key, 18> kKeys = {{{Left, 0},
                                        {Right, 0},
                                        {Up, 0},
                                        {Down, 0},
                                        {Home, 0},
                                        {End, 0},
                                        {PageUp, 0},
                                        {PageDown, 0},
                                        {Backspace, 0},
                                        {Delete, 0},
                                        {Enter, 0},
                                        {Insert, 0},
                                        {Tab, 0},
                                        {Tab, ShiftMask},
                                        {Escape, 0},
                                        {Home, CtrlMask},
                                        {End, CtrlMask},
                                        {'A', CtrlMask}}};

// Characters of every kind the box meets: ASCII, Latin-1, wide, zero-width, controls.
constexpr std::array<char32_t, 12> kChars = {U'a',          U' ',      U'Z',      U'\u00e9',
                                             U'\u00a0',     U'\u4e2d', U'\u0301', U'\u200b',
                                             U'\U0001F600', U'\u007f', U'\u0085', U'\t'};

// Only CR LF pairs break lines: no CR without its LF and no LF without its CR.
bool OnlyCrLfBreaks(const std::u32string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == U'\r' && (i + 1 == s.size() || s[i + 1] != U'\n')) return false;
        if (s[i] == U'\n' && (i == 0 || s[i - 1] != U'\r')) return false;
    }
    return true;
}

void CheckCursor(const screen::Control& box) {
    const std::u32string& chars = box.Chars();
    const std::size_t cursor = box.CursorPos();
    FUZZ_CHECK(cursor <= chars.size());
    FUZZ_CHECK(cursor == 0 || cursor == chars.size() ||
               !(chars[cursor - 1] == U'\r' && chars[cursor] == U'\n'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    screen::HeadlessView view;
    screen::Application app(view);
    forms::FrmMemo frmMemo = forms::BuildFrmMemo(app);
    screen::Control& box = frmMemo.txtMemo;
    frmMemo.form.Show();
    box.SetFocus();

    // The text the program gives the box: a piece a few times over. Now and then it goes up
    // to beyond the memo's 16,384 characters; otherwise the box takes a small limit of its
    // own, which typing reaches as well (long texts make every edit slow, so they are rare).
    std::string given;
    {
        const std::string piece = input.ConsumeRandomLengthString(64);
        const unsigned r = input.ConsumeIntegral<std::uint8_t>();
        const bool memoLength = r == 255;
        const unsigned repeat = memoLength ? 300 : 1 + r % 4;
        if (!memoLength) box.maxLength = 8 + r % 64;
        for (unsigned i = 0; i < repeat && !piece.empty(); ++i) given += piece;
    }
    box.SetText(given);
    bool wellFormed = fuzz::ValidUtf8(given) && OnlyCrLfBreaks(box.Chars());
    std::size_t limit = std::max(box.maxLength, box.Chars().size());

    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange<int>(0, 7)) {
            case 0:
            case 1: {
                const Key k = kKeys[input.ConsumeIntegralInRange<std::size_t>(0, kKeys.size() - 1)];
                view.PressKey(k.code, k.shift);
                break;
            }
            case 2:
                view.Push(screen::CharEvent(
                    kChars[input.ConsumeIntegralInRange<std::size_t>(0, kChars.size() - 1)]));
                break;
            case 3: {
                // Any character a terminal can deliver: a Unicode scalar value.
                char32_t ch = input.ConsumeIntegralInRange<char32_t>(0, 0x10FFFF);
                if (ch >= 0xD800 && ch <= 0xDFFF) ch = U'?';
                view.Push(screen::CharEvent(ch));
                break;
            }
            case 4:
                view.Paste(input.ConsumeRandomLengthString(48));
                break;
            case 5: {
                const int row = input.ConsumeIntegralInRange<int>(0, 24);
                view.Click(row, input.ConsumeIntegralInRange<int>(0, 79));
                break;
            }
            case 6: {
                // The program sets the text: what the memo window does when it opens.
                const std::string text = input.ConsumeRandomLengthString(48);
                view.PushAction([&, text] {
                    box.SetText(text);
                    wellFormed = fuzz::ValidUtf8(text) && OnlyCrLfBreaks(box.Chars());
                    limit = std::max(box.maxLength, box.Chars().size());
                });
                break;
            }
            case 7:
                view.PushAction([&] { box.SelectAll(); });
                break;
        }
    }
    for (screen::Event e = view.NextEvent(); e.type != screen::Event::Type::End;
         e = view.NextEvent()) {
        app.Dispatch(e);
        CheckCursor(box);
        FUZZ_CHECK(box.Chars().size() <= limit);
    }

    FUZZ_CHECK(base::utf8::DecodeAll(box.Text()) == box.Chars());
    if (wellFormed) {
        FUZZ_CHECK(fuzz::ValidUtf8(box.Text()));
        FUZZ_CHECK(OnlyCrLfBreaks(box.Chars()));
    }
    // The cursor's line is among the shown ones, and what is shown can be shown.
    const std::size_t line = screen::LineOf(box.Lines(), box.CursorPos());
    const std::size_t first = box.FirstShown();
    FUZZ_CHECK(line >= first && line < first + std::size_t(box.TextRows()));
    view.Render(app);
    for (const std::string& row : view.Rows()) FUZZ_CHECK(fuzz::PrintableText(row));
    return 0;
}
