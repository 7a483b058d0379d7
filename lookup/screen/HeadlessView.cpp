/*
 * Plays a queue of scripted steps as input and keeps the last drawn screen for inspection. The
 * input helpers only append to the queue; NextEvent takes steps from the front, running actions on
 * the way to the next event. Render refreshes the grid first, then the row strings copied from it,
 * then calls the hook.
 */
#include "lookup/screen/HeadlessView.h"

#include "base/Utf8.h"

namespace screen {

HeadlessView::HeadlessView() : rows_(Grid::Rows, std::string(Grid::Columns, ' ')) {}

void HeadlessView::Push(const Event& event) { script_.push_back({event, nullptr}); }
void HeadlessView::PushAction(std::function<void()> action) {
    script_.push_back({Event{}, std::move(action)});
}

void HeadlessView::PressKey(int keyCode, int shift) {
    Event e = KeyEvent(keyCode, shift);
    // With Ctrl or Alt held, the event keeps the character KeyEvent gave it. Shift changes letters
    // only: a shifted 1 still types "1".
    const bool plain = (shift & (CtrlMask | AltMask)) == 0;
    if (plain && keyCode >= 'A' && keyCode <= 'Z')
        e.ch = static_cast<char32_t>((shift & ShiftMask) ? keyCode : keyCode - 'A' + 'a');
    else if (plain && ((keyCode >= '0' && keyCode <= '9') || keyCode == key::Space))
        e.ch = static_cast<char32_t>(keyCode);
    Push(e);
}

namespace {

Event TypedEvent(char32_t ch) {
    // Each CR and LF is an Enter of its own, so a CR LF pair gives two.
    if (ch == U'\r' || ch == U'\n') return KeyEvent(key::Enter);
    return CharEvent(ch, ch >= U'A' && ch <= U'Z' ? ShiftMask : 0);
}

}  // namespace

void HeadlessView::TypeText(std::string_view text) {
    for (char32_t ch : base::utf8::DecodeAll(text)) Push(TypedEvent(ch));
}

void HeadlessView::Paste(std::string_view text) {
    bool first = true;
    for (char32_t ch : base::utf8::DecodeAll(text)) {
        // Pasting "abc" marks b and c but not a, so InputPending holds only between the characters
        // of one paste.
        script_.push_back({TypedEvent(ch), nullptr, !first});
        first = false;
    }
}

void HeadlessView::Click(int row, int column) { Push(MouseEvent(row, column)); }

const std::vector<std::string>& HeadlessView::Rows() const { return rows_; }
std::string HeadlessView::Row(int row) const { return rows_.at(row); }

std::string HeadlessView::TextAt(int row, int column, int length) const {
    std::u32string text;
    // Clipped at the right edge only; row and column must lie on the screen.
    for (int c = column; c < column + length && c < Grid::Columns; ++c)
        if (Screen().At(row, c).ch != WideRest) text.push_back(Screen().At(row, c).ch);
    return base::utf8::Encode(text);
}

int HeadlessView::BackColorAt(int row, int column) const { return Screen().At(row, column).back; }
int HeadlessView::ForeColorAt(int row, int column) const { return Screen().At(row, column).fore; }

void HeadlessView::Render(const Application& app) {
    ++renders_;
    renderer_.Render(app);
    for (int row = 0; row < Grid::Rows; ++row) rows_[row] = Screen().RowText(row);
    if (rendered_) rendered_();
}

bool HeadlessView::InputPending() { return !script_.empty() && script_.front().together; }

Event HeadlessView::NextEvent() {
    while (!script_.empty()) {
        Step step = std::move(script_.front());
        // Removed before the action runs, so an action may push further steps, which go to the end
        // of the queue.
        script_.pop_front();
        if (!step.action) return step.event;
        step.action();
    }
    Event end;
    end.type = Event::Type::End;
    return end;
}

}  // namespace screen
