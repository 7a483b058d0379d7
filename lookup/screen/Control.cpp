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

// The cursor never stands inside a line break: a position between the CR and the LF of a
// CR LF pair (deleting what stood between a lone CR and a lone LF makes one) goes before
// the CR, to the end of the line the break ends.
std::size_t OutsideLineBreak(const std::u32string& text, std::size_t pos) {
    if (pos > 0 && pos < text.size() && text[pos - 1] == U'\r' && text[pos] == U'\n')
        return pos - 1;
    return pos;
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

void Control::SetCaption(std::string_view caption) {
    if (caption == caption_) return;
    caption_ = caption;
    parsedAccessKeys_ = -1;
}

const CaptionText& Control::ParsedCaption() const {
    if (parsedAccessKeys_ != int(accessKeys)) {
        parsed_ = ParseCaption(caption_, accessKeys);
        parsedAccessKeys_ = int(accessKeys);
    }
    return parsed_;
}

void Control::SetText(std::string_view text) {
    if (text == Text()) return;
    std::u32string chars = base::utf8::DecodeAll(text);
    if (typing_) {
        cursor_ = KeptCursor(chars_, cursor_, chars);
        Store(std::string(text), std::move(chars));
        cursor_ = OutsideLineBreak(chars_, cursor_);
        ScrollToCursor();
    } else {
        Store(std::string(text), std::move(chars));
        cursor_ = 0;
        firstShown_ = 0;
        scrollPending_ = false;
    }
    selectedAll_ = false;
    if (Change) Change();
}

const std::string& Control::Text() const {
    if (textStale_) {
        text_ = base::utf8::Encode(chars_);
        textStale_ = false;
    }
    return text_;
}

void Control::SetCursorPos(std::size_t pos) {
    cursor_ = OutsideLineBreak(chars_, std::min(pos, chars_.size()));
    selectedAll_ = false;
    ScrollToCursor();
}

std::size_t Control::FirstShown() const {
    if (scrollPending_) ScrollLines();
    return firstShown_;
}

void Control::SelectAll() {
    selectedAll_ = !chars_.empty();
    // The box shows the start of what it holds: a long text or one ending in blanks would
    // otherwise show only its end, or a highlighted bar of blanks.
    cursor_ = 0;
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

const std::vector<TextLine>& Control::Lines() const {
    const int columns = TextColumns();
    if (linesColumns_ != columns) {
        lines_ = WrapText(chars_, columns);
        linesColumns_ = columns;
    }
    return lines_;
}

void Control::Store(std::string text, std::u32string chars) {
    text_ = std::move(text);
    textStale_ = false;
    chars_ = std::move(chars);
    linesColumns_ = -1;
}

void Control::ScrollToCursor() {
    if (!multiLine) {
        // The first shown character: the cursor's cell stays inside the box's columns.
        if (cursor_ < firstShown_) firstShown_ = cursor_;
        std::size_t first = std::min(cursor_, chars_.size());
        for (int cells = 0; first > firstShown_;) {
            cells += CharCells(chars_[first - 1]);
            if (cells >= TextColumns()) break;
            --first;
        }
        firstShown_ = first;
        // A text that got shorter (typing over a selected long text) leaves no empty cells at
        // the right while characters before the box are hidden: scroll back as far as the
        // rest of the text, and a cell for the cursor after it, still fit.
        int rest = 0;
        for (std::size_t i = firstShown_; i < chars_.size(); ++i) rest += CharCells(chars_[i]);
        while (firstShown_ > 0 && rest + CharCells(chars_[firstShown_ - 1]) < TextColumns()) {
            rest += CharCells(chars_[--firstShown_]);
        }
        return;
    }
    // Wrapping a changed text waits until the lines are needed (to draw the box, for a
    // move between lines): the characters of a paste wrap the text once, not one by one.
    if (linesColumns_ != TextColumns()) {
        scrollPending_ = true;
        return;
    }
    ScrollLines();
}

void Control::ScrollLines() const {
    scrollPending_ = false;
    const std::size_t shown = static_cast<std::size_t>(TextRows());
    const std::size_t at = LineOf(Lines(), cursor_);
    if (at < firstShown_) firstShown_ = at;
    if (at >= firstShown_ + shown) firstShown_ = at - shown + 1;
}

void Control::Edit(std::size_t pos, std::size_t count, std::u32string_view insert,
                   std::size_t cursor) {
    cursor_ = cursor;
    selectedAll_ = false;
    if (insert.size() == count && chars_.compare(pos, count, insert) == 0) {
        ScrollToCursor();
        return;
    }
    chars_.replace(pos, count, insert);
    cursor_ = OutsideLineBreak(chars_, cursor_);
    textStale_ = true;
    linesColumns_ = -1;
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
    const std::u32string& text = chars_;
    const std::size_t cur = std::min(cursor_, text.size());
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
            const char32_t typed[] = {ch};
            Edit(0, text.size(), {typed, 1}, 1);
            return true;
        }
        if (keyCode == key::Backspace || keyCode == key::Delete) {
            Edit(0, text.size(), U"", 0);
            return true;
        }
        // Right ends the selection at its end (Left, Home: at its start, where the cursor is).
        if (keyCode == key::Right && !ctrl) return moveTo(text.size());
    }

    if (ch != 0 && ch >= 0x20 && ch != 0x7F && !ctrl && (shift & AltMask) == 0) {
        const char32_t typed[] = {ch};
        if (overwrite && cur < text.size() && !breakAt(cur))
            Edit(cur, 1, {typed, 1}, cur + 1);
        else if (room(1))
            Edit(cur, 0, {typed, 1}, cur + 1);
        return true;
    }

    switch (keyCode) {
        case key::Left:
            if (cur == 0) return moveTo(0);
            return moveTo(breakBefore(cur) ? cur - 2 : cur - 1);
        case key::Right:
            if (cur >= text.size()) return moveTo(cur);
            return moveTo(breakAt(cur) ? cur + 2 : cur + 1);
        case key::Backspace:
            if (cur == 0) return true;
            {
                const std::size_t n = breakBefore(cur) ? 2 : 1;
                Edit(cur - n, n, U"", cur - n);
            }
            return true;
        case key::Delete:
            if (cur < text.size()) Edit(cur, breakAt(cur) ? 2 : 1, U"", cur);
            return true;
        case key::Enter:
            if (!multiLine) return false;
            if (room(2)) Edit(cur, 0, U"\r\n", cur + 2);
            return true;
        default:
            break;
    }

    // The moves between the lines of a multi-line box as shown, and Home and End.
    if (keyCode == key::Home && (!multiLine || ctrl)) return moveTo(0);
    if (keyCode == key::End && (!multiLine || ctrl)) return moveTo(text.size());
    if (!multiLine) return false;
    const std::vector<TextLine>& lines = Lines();
    const std::size_t line = LineOf(lines, cur);
    auto lineEnd = [&](std::size_t i) {
        // The cursor stays on a wrapped line only before its last character.
        return lines[i].start + lines[i].length - (lines[i].wrapped && lines[i].length ? 1 : 0);
    };
    auto toLine = [&](std::size_t i) {
        return moveTo(std::min(lines[i].start + (cur - lines[line].start), lineEnd(i)));
    };
    const std::size_t page = static_cast<std::size_t>(TextRows());
    switch (keyCode) {
        case key::Home:
            return moveTo(lines[line].start);
        case key::End:
            return moveTo(lineEnd(line));
        case key::Up:
            return line == 0 ? moveTo(cur) : toLine(line - 1);
        case key::Down:
            return line + 1 >= lines.size() ? moveTo(cur) : toLine(line + 1);
        case key::PageUp:
            return toLine(line >= page ? line - page : 0);
        case key::PageDown:
            return toLine(std::min(line + page, lines.size() - 1));
        default:
            return false;
    }
}

}  // namespace screen
