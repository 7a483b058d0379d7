#include <algorithm>

#include "base/Utf8.h"
#include "lookup/screen/Application.h"
#include "lookup/screen/Form.h"
#include "lookup/screen/TextLayout.h"

namespace screen {

namespace {

// Where the cursor goes when the text it stood in, `before`, is replaced by `after` (a
// change handler cutting what was typed): it keeps its place in the part of the text that
// stayed. Before the first difference it stays where it is; within the unchanged end of
// the text it keeps its distance from the end; in between it stays, within the new text.
std::size_t KeptCursor(const std::u32string& before, std::size_t cursor,
                       const std::u32string& after) {
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    if (cursor <= prefix) return cursor;
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    if (cursor >= before.size() - suffix) return after.size() - (before.size() - cursor);
    return std::min(cursor, after.size());
}

}  // namespace

Control::Control(Form& form, std::string name, ControlKind kind, int top_, int left_, int height_,
                 int width_, int tabIndex_)
    : top(top_),
      left(left_),
      height(height_),
      width(width_),
      tabIndex(tabIndex_),
      form_(&form),
      name_(std::move(name)),
      kind_(kind) {}

void Control::SetCaption(std::string_view caption) { caption_ = caption; }

void Control::SetText(std::string_view text) {
    if (text == text_) return;
    if (typing_) {
        cursor_ = KeptCursor(base::utf8::DecodeAll(text_), cursor_, base::utf8::DecodeAll(text));
        text_ = text;
        ScrollToCursor();
    } else {
        text_ = text;
        cursor_ = 0;
        firstShown_ = 0;
    }
    selectedAll_ = false;
    if (Change) Change();
}

void Control::SetCursorPos(std::size_t pos) {
    cursor_ = std::min(pos, base::utf8::Length(text_));
    selectedAll_ = false;
    ScrollToCursor();
}

void Control::SelectAll() {
    selectedAll_ = !text_.empty();
    cursor_ = base::utf8::Length(text_);
    ScrollToCursor();
}

void Control::SetFocus() { form_->FocusControl(this); }
bool Control::HasFocus() const { return form_->focused_ == this; }

int Control::TextColumns() const {
    int columns = height >= 3 ? width - 2 : width;
    if (multiLine && scrollBar) --columns;
    return std::max(1, columns);
}

int Control::TextRows() const {
    if (!multiLine) return 1;
    return std::max(1, height >= 3 ? height - 2 : height);
}

void Control::ScrollToCursor() {
    const std::u32string text = base::utf8::DecodeAll(text_);
    if (!multiLine) {
        // The first shown character: the cursor's cell stays inside the box's columns.
        if (cursor_ < firstShown_) firstShown_ = cursor_;
        std::size_t first = std::min(cursor_, text.size());
        for (int cells = 0; first > firstShown_;) {
            cells += CharCells(text[first - 1]);
            if (cells >= TextColumns()) break;
            --first;
        }
        firstShown_ = first;
        return;
    }
    const std::size_t shown = static_cast<std::size_t>(TextRows());
    const std::size_t at = LineOf(WrapText(text, TextColumns()), cursor_);
    if (at < firstShown_) firstShown_ = at;
    if (at >= firstShown_ + shown) firstShown_ = at - shown + 1;
}

void Control::ReplaceText(std::u32string text, std::size_t cursor) {
    std::string encoded = base::utf8::Encode(text);
    cursor_ = cursor;
    selectedAll_ = false;
    ScrollToCursor();
    if (encoded == text_) return;
    text_ = std::move(encoded);
    ScrollToCursor();
    if (!Change) return;
    // The Change handler (and any Change it causes in this box) runs while typing: a text it
    // sets keeps the cursor where typing left it.
    struct Typing {
        bool& flag;
        bool was;
        ~Typing() { flag = was; }
    } typing{typing_, typing_};
    typing_ = true;
    Change();
}

bool Control::EditKey(int keyCode, int shift, char32_t ch, bool overwrite) {
    if (kind_ != ControlKind::TextBox) return false;
    std::u32string text = base::utf8::DecodeAll(text_);
    std::size_t cur = std::min(cursor_, text.size());
    const bool ctrl = (shift & CtrlMask) != 0;
    auto breakBefore = [&](std::size_t p) {
        return p >= 2 && text.compare(p - 2, 2, U"\r\n") == 0;
    };
    auto breakAt = [&](std::size_t p) { return text.compare(p, 2, U"\r\n") == 0; };
    auto moveTo = [&](std::size_t p) {
        cursor_ = std::min(p, text.size());
        selectedAll_ = false;
        ScrollToCursor();
        return true;
    };

    // Typing that would make the text longer than maxLength is refused with the bell.
    auto room = [&](std::size_t added) {
        if (maxLength == 0 || text.size() + added <= maxLength) return true;
        form_->App().Bell();
        return false;
    };

    if (selectedAll_) {
        // The whole text is selected (an input box's default): typing replaces it, Backspace
        // and Delete remove it.
        if (ch != 0 && ch >= 0x20 && !ctrl && (shift & AltMask) == 0) {
            ReplaceText(std::u32string(1, ch), 1);
            return true;
        }
        if (keyCode == key::Backspace || keyCode == key::Delete) {
            ReplaceText(U"", 0);
            return true;
        }
    }

    if (ch != 0 && ch >= 0x20 && ch != 0x7F && !ctrl && (shift & AltMask) == 0) {
        if (overwrite && cur < text.size() && !breakAt(cur))
            text[cur] = ch;
        else if (room(1))
            text.insert(cur, 1, ch);
        else
            return true;
        ReplaceText(std::move(text), cur + 1);
        return true;
    }

    // Lines of a multi-line box as shown, for the vertical moves and Home and End.
    const std::vector<TextLine> lines = WrapText(text, TextColumns());
    const std::size_t line = LineOf(lines, cur);
    auto lineEnd = [&](std::size_t i) {
        // The cursor stays on a wrapped line only before its last character.
        return lines[i].start + lines[i].length - (lines[i].wrapped && lines[i].length ? 1 : 0);
    };
    auto toLine = [&](std::size_t i) {
        return moveTo(std::min(lines[i].start + (cur - lines[line].start), lineEnd(i)));
    };

    switch (keyCode) {
        case key::Left:
            if (cur == 0) return moveTo(0);
            return moveTo(breakBefore(cur) ? cur - 2 : cur - 1);
        case key::Right:
            if (cur >= text.size()) return moveTo(cur);
            return moveTo(breakAt(cur) ? cur + 2 : cur + 1);
        case key::Home:
            return moveTo(multiLine && !ctrl ? lines[line].start : 0);
        case key::End:
            return moveTo(multiLine && !ctrl ? lineEnd(line) : text.size());
        case key::Backspace:
            if (cur == 0) return true;
            {
                std::size_t n = breakBefore(cur) ? 2 : 1;
                text.erase(cur - n, n);
                ReplaceText(std::move(text), cur - n);
            }
            return true;
        case key::Delete:
            if (cur >= text.size()) return true;
            text.erase(cur, breakAt(cur) ? 2 : 1);
            ReplaceText(std::move(text), cur);
            return true;
        default:
            break;
    }
    if (!multiLine) return false;
    const std::size_t page = static_cast<std::size_t>(TextRows());
    switch (keyCode) {
        case key::Up:
            return line == 0 ? moveTo(cur) : toLine(line - 1);
        case key::Down:
            return line + 1 >= lines.size() ? moveTo(cur) : toLine(line + 1);
        case key::PageUp:
            return toLine(line >= page ? line - page : 0);
        case key::PageDown:
            return toLine(std::min(line + page, lines.size() - 1));
        case key::Enter:
            if (!room(2)) return true;
            text.insert(cur, U"\r\n");
            ReplaceText(std::move(text), cur + 2);
            return true;
        default:
            return false;
    }
}

}  // namespace screen
