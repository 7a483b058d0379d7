#pragma once
// A list box: rows of text, or of cells in columns under a head row, one of them the current
// row (shown in the list's colours reversed). The rows come from a ListRows source that the
// list asks only for the rows it shows, so a list of any length opens at once and costs no
// more to draw than the rows on the screen.
//
// Keys (the focused list): Up and Down move the current row by one, Page Up and Page Down by
// the shown rows (the rows move with it), Home and End (also with Ctrl) to the first and
// last; Enter raises Choose. The mouse: a click on a row makes it current and raises Click,
// a double click raises Choose as well; the wheel scrolls the shown rows and leaves the
// current row where it is; a click on the scroll bar scrolls a row (its arrows) or a page
// (the track). Every other key (Escape above all) is the program's, through KeyDown.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lookup/screen/Form.h"

namespace screen {

// The rows of a list. Count() must stay the same until the source is set again (SetRows).
class ListRows {
public:
    virtual ~ListRows() = default;
    virtual std::size_t Count() const = 0;
    // Row `row` (below Count()) as UTF-8 cells in column order; a list without columns shows
    // the first cell. Cells are drawn as safe text, cut at their column's width.
    virtual std::vector<std::string> Cells(std::size_t row) const = 0;
};

struct ListColumn {
    std::string heading;  // shown in the head row; a list whose headings are all empty has none
    int width = 0;        // in cells; 0 for the rest of the row
    bool rightAligned = false;
};

class ListBox : public Control {
public:
    ListBox(Form& form, std::string name, int top, int left, int height, int width, int tabIndex);

    // Columns left to right, one blank cell between them; none: each row one text.
    std::vector<ListColumn> columns;

    // A new source (null: no rows): the first row becomes current and the list shows its
    // start. Raises Change when there are rows.
    void SetRows(std::shared_ptr<const ListRows> rows);
    const ListRows* Rows() const { return rows_.get(); }
    std::size_t RowCount() const;
    // The current row; 0 in an empty list.
    std::size_t CurrentRow() const { return current_; }
    // Makes `row` (clamped to the rows) current and scrolls it into view; raises Change when
    // the current row moved.
    void SetCurrentRow(std::size_t row);
    // The first shown row.
    std::size_t TopRow() const { return top_; }
    // Scrolls the shown rows by `rows` (negative: up), within the rows; the current row stays.
    void ScrollBy(long rows);

    // Where things are inside the control: a frame when the height is 3 or more, then the
    // head row and the line under it when a column has a heading, then the rows; the
    // scroll bar (when scrollBar) takes the last column of the rows.
    bool HasHead() const;
    int InsideTop() const;   // rows above the first list row, frame and head included
    int InsideLeft() const;  // 1 with a frame, else 0
    int ShownRows() const;
    int TextWidth() const;  // the cells of a row, the scroll bar not counted

    // A key the KeyDown handler let through; whether the list used it.
    bool ListKey(int keyCode, int shift);
    // A click at a cell counted from the control's top-left cell; `clicks` 2 for the second
    // click of a double click.
    void ClickAt(int y, int x, int clicks);

    std::function<void()> Choose;  // Enter or a double click on a row

private:
    void Move(long rows);  // the current row by `rows`, the shown rows following it
    void Clamp();
    std::shared_ptr<const ListRows> rows_;
    std::size_t current_ = 0, top_ = 0;
};

}  // namespace screen
