/*
 * Keeps a list's current row and first shown row within its source and turns keys and clicks into
 * moves of the two. Key and row-click moves end in SetCurrentRow, which scrolls the row into view
 * and raises Change, while ScrollBy moves the view alone. The geometry methods measure the frame,
 * head and scroll bar from the public fields at each call, so clicks and scrolling follow a
 * changed size or heading.
 */
#include "lookup/screen/ListBox.h"

#include <algorithm>

#include "lookup/screen/Layout.h"

namespace screen {

ListBox::ListBox(Form& form, std::string name, int top_, int left_, int height_, int width_,
                 int tabIndex_)
    : Control(form, std::move(name), ControlKind::ListBox, top_, left_, height_, width_,
              tabIndex_) {}

void ListBox::SetRows(std::shared_ptr<const ListRows> rows) {
    rows_ = std::move(rows);
    current_ = top_ = 0;
    // Raised even if row 0 was current before, because that row now has other contents.
    if (RowCount() > 0 && Change) Change();
}

std::size_t ListBox::RowCount() const { return rows_ ? rows_->Count() : 0; }

bool ListBox::HasHead() const {
    return std::any_of(columns.begin(), columns.end(),
                       [](const ListColumn& c) { return !c.heading.empty(); });
}

// Also serves as the thickness of the frame on the other sides.
int ListBox::InsideLeft() const { return height >= 3 ? 1 : 0; }
int ListBox::InsideTop() const { return InsideLeft() + (HasHead() ? 2 : 0); }

// A framed list 10 high with a head shows 10 - 3 - 1 = 6 rows. At least 1 is returned however
// small the control is.
int ListBox::ShownRows() const { return std::max(1, height - InsideTop() - InsideLeft()); }

int ListBox::TextWidth() const {
    return std::max(1, width - 2 * InsideLeft() - (scrollBar ? 1 : 0));
}

void ListBox::Clamp() {
    const std::size_t count = RowCount(), shown = static_cast<std::size_t>(ShownRows());
    current_ = count == 0 ? 0 : std::min(current_, count - 1);
    // The view stops where the last row is at the bottom: with 100 rows and 10 shown, top_ is at
    // most 90.
    top_ = std::min(top_, count > shown ? count - shown : 0);
}

void ListBox::SetCurrentRow(std::size_t row) {
    const std::size_t was = current_, count = RowCount();
    const std::size_t shown = static_cast<std::size_t>(ShownRows());
    current_ = count == 0 ? 0 : std::min(row, count - 1);
    if (current_ < top_) top_ = current_;
    // Scrolls just far enough: with 10 shown from row 10, going to row 25 makes 16 the first.
    if (current_ >= top_ + shown) top_ = current_ - shown + 1;
    Clamp();
    if (current_ != was && Change) Change();
}

void ListBox::ScrollBy(long rows) {
    if (rows < 0)
        top_ -= std::min(top_, static_cast<std::size_t>(-rows));
    else
        top_ += static_cast<std::size_t>(rows);
    Clamp();
}

void ListBox::Move(long rows) {
    // A page: the shown rows move as far as the current row, so that it keeps its place on
    // the screen until the list's start or end stops the rows.
    const std::size_t was = current_;
    ScrollBy(rows);
    if (rows < 0)
        current_ -= std::min(current_, static_cast<std::size_t>(-rows));
    else
        current_ += static_cast<std::size_t>(rows);
    const std::size_t target = current_;
    // SetCurrentRow compares with the old row to decide on Change, so the old row is put back
    // first. With 25 rows, 10 shown from 0 and row 3 current, a page down gives first row 10 and
    // current 13; the next gives 15 and 23.
    current_ = was;
    SetCurrentRow(target);
}

bool ListBox::ListKey(int keyCode, int shift) {
    if ((shift & AltMask) != 0) return false;
    const long page = ShownRows();
    switch (keyCode) {
        case key::Up:
            SetCurrentRow(current_ > 0 ? current_ - 1 : 0);
            return true;
        case key::Down:
            SetCurrentRow(current_ + 1);
            return true;
        case key::PageUp:
            Move(-page);
            return true;
        case key::PageDown:
            Move(page);
            return true;
        case key::Home:
            SetCurrentRow(0);
            return true;
        case key::End:
            SetCurrentRow(RowCount() > 0 ? RowCount() - 1 : 0);
            return true;
        case key::Enter:
            // Enter counts as used even in an empty list, though Choose is not raised.
            if (RowCount() > 0 && Choose) Choose();
            return true;
        default:
            return false;
    }
}

void ListBox::ClickAt(int y, int x, int clicks) {
    const int row = y - InsideTop(), column = x - InsideLeft();
    const int shown = ShownRows();
    if (row < 0 || row >= shown || column < 0) return;
    if (column >= TextWidth()) {
        if (!scrollBar || column > TextWidth()) return;
        // The arrows scroll a row, the track a page towards the side clicked.
        const std::size_t count = RowCount(), rowsShown = static_cast<std::size_t>(shown);
        // The track leaves out the two arrow cells, so `row - 1` is the clicked cell on it. A
        // click on the thumb itself scrolls nothing.
        const int thumb = ScrollThumb(top_, count > rowsShown ? count - rowsShown : 0, shown - 2);
        if (row == 0)
            ScrollBy(-1);
        else if (row == shown - 1)
            ScrollBy(1);
        else if (row - 1 < thumb)
            ScrollBy(-shown);
        else if (row - 1 > thumb)
            ScrollBy(shown);
        return;
    }
    const std::size_t at = top_ + static_cast<std::size_t>(row);
    // Blank space below the last row selects nothing.
    if (at >= RowCount()) return;
    // The row becomes current before Click and Choose, so both handlers find the clicked row in
    // CurrentRow.
    SetCurrentRow(at);
    if (Click) Click();
    if (clicks >= 2 && Choose) Choose();
}

}  // namespace screen
