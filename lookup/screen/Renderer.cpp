#include "lookup/screen/Renderer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/Utf8.h"
#include "lookup/screen/ListBox.h"
#include "lookup/screen/TextLayout.h"

namespace screen {

namespace {

// Colours of the parts the model gives no colour: the desktop, the highlight of menus and
// the access letters.
constexpr int DesktopBack = 1, DesktopFore = 7;
constexpr int AccessFore = 4;  // red letter on grey
constexpr int HighlightBack = 0, HighlightFore = 15, HighlightAccess = 14;

void WriteCaption(Grid& grid, int row, int column, const CaptionText& caption, int back, int fore,
                  int accessFore, int maxWidth) {
    const int written = grid.Write(row, column, caption.text, back, fore, maxWidth);
    if (caption.accessIndex < 0) return;
    const int cell = TextCells(std::u32string_view(caption.text).substr(0, caption.accessIndex));
    if (cell < written) {
        int c = column + cell;
        if (grid.RowOpen(row) && c >= 0 && c < Grid::Columns) {
            Cell& cell = grid.At(row, c);
            cell.fore = static_cast<unsigned char>(accessFore);
            cell.underline = true;
        }
    }
}

void DrawLabel(Grid& grid, const Rect& r, const Control& label) {
    grid.Fill(r, U' ', label.backColor, label.foreColor);
    // A caption may hold CR LF: one line per row of the label.
    std::string_view caption = label.Caption();
    if (caption.find("\r\n") == std::string_view::npos) {
        WriteCaption(grid, r.top, r.left, label.ParsedCaption(), label.backColor, label.foreColor,
                     label.foreColor, r.width);
        return;
    }
    for (int row = 0; row < r.height; ++row) {
        std::size_t end = caption.find("\r\n");
        WriteCaption(grid, r.top + row, r.left,
                     ParseCaption(caption.substr(0, end), label.accessKeys), label.backColor,
                     label.foreColor, label.foreColor, r.width);
        if (end == std::string_view::npos) break;
        caption.remove_prefix(end + 2);
    }
}

void DrawButton(Grid& grid, const Rect& r, const Control& button) {
    const int back = button.backColor, fore = button.foreColor;
    grid.Fill(r, U' ', back, fore);
    const CaptionText& caption = button.ParsedCaption();
    int row = r.top + r.height / 2;
    int room = r.height >= 3 ? r.width - 2 : r.width - 4;
    int length = std::min(TextCells(caption.text), std::max(room, 0));
    int column = r.left + (r.width - length) / 2;
    if (r.height >= 3) {
        // The focused button has a double frame.
        grid.Frame(r, back, fore, button.HasFocus() ? Grid::Line::Double : Grid::Line::Single);
    } else {
        grid.Put(row, r.left, button.HasFocus() ? U'►' : U'[', back, fore);
        grid.Put(row, r.left + r.width - 1, button.HasFocus() ? U'◄' : U']', back, fore);
    }
    WriteCaption(grid, row, column, caption, back, fore, AccessFore, length);
}

// A vertical scroll bar of `rows` cells from (top, column) for `total` lines of which
// `rows` are shown from `first`: arrows at the ends, the track between and the thumb where
// the shown lines are.
void DrawScrollBar(Grid& grid, int top, int column, int rows, std::size_t first, std::size_t total,
                   int back, int fore) {
    if (rows < 2) return;
    grid.Put(top, column, U'▲', back, fore);
    grid.Put(top + rows - 1, column, U'▼', back, fore);
    const int track = rows - 2;
    for (int i = 0; i < track; ++i) grid.Put(top + 1 + i, column, U'░', back, fore);
    if (track <= 0) return;
    const std::size_t shown = static_cast<std::size_t>(rows);
    grid.Put(top + 1 + ScrollThumb(first, total > shown ? total - shown : 0, track), column, U'█',
             back, fore);
}

void DrawTextBox(Grid& grid, const Rect& r, const Control& box, bool showCursor, bool overwrite) {
    const int back = box.backColor, fore = box.foreColor;
    const int frame = box.height >= 3 ? 1 : 0;
    if (frame) grid.Frame(r, back, fore, Grid::Line::Joined);
    const int columns = box.TextColumns(), rows = box.TextRows();
    const int textTop = r.top + frame, textLeft = r.left + frame;
    grid.Fill({textTop, textLeft, rows, r.width - 2 * frame}, U' ', back, fore);
    const std::u32string& text = box.Chars();
    const std::size_t cursor = std::min(box.CursorPos(), text.size());
    // The selected text shows in reverse.
    const int textBack = box.AllSelected() ? fore : back,
              textFore = box.AllSelected() ? back : fore;
    int cursorRow = textTop, cursorColumn = textLeft;
    if (!box.multiLine) {
        std::size_t first = std::min(box.FirstShown(), text.size());
        grid.Write(textTop, textLeft, std::u32string_view(text).substr(first), textBack, textFore,
                   columns);
        if (cursor >= first)
            cursorColumn =
                textLeft + TextCells(std::u32string_view(text).substr(first, cursor - first));
    } else {
        const std::vector<TextLine>& lines = box.Lines();
        const std::size_t first = std::min(box.FirstShown(), lines.size() - 1);
        for (int row = 0; row < rows && first + row < lines.size(); ++row) {
            const TextLine& line = lines[first + row];
            grid.Write(textTop + row, textLeft,
                       std::u32string_view(text).substr(line.start, line.length), textBack,
                       textFore, columns);
        }
        std::size_t at = LineOf(lines, cursor);
        cursorRow = textTop + static_cast<int>(at) - static_cast<int>(first);
        cursorColumn = textLeft + TextCells(std::u32string_view(text).substr(
                                      lines[at].start, cursor - std::min(cursor, lines[at].start)));
        if (box.scrollBar)
            DrawScrollBar(grid, textTop, textLeft + columns, rows, first, lines.size(), back, fore);
    }
    // In a multi-line box the cursor after the last character of a line that fills the
    // width stands just right of the text (on the scroll bar or frame) rather than vanish.
    const int cursorColumns = columns + (box.multiLine ? 1 : 0);
    if (showCursor && cursorRow >= textTop && cursorRow < textTop + rows &&
        cursorColumn >= textLeft && cursorColumn < textLeft + cursorColumns) {
        grid.cursorVisible = true;
        grid.cursorOverwrite = overwrite;
        grid.cursorRow = cursorRow;
        grid.cursorColumn = cursorColumn;
    }
}

// The cells of one row of a list at (row, left), `width` cells wide.
void DrawListRow(Grid& grid, int row, int left, int width, const std::vector<std::string>& cells,
                 const std::vector<ListColumn>& columns, int back, int fore) {
    grid.Fill({row, left, 1, width}, U' ', back, fore);
    if (columns.empty()) {
        if (!cells.empty()) grid.Write(row, left, cells.front(), back, fore, width);
        return;
    }
    int x = 0;
    for (std::size_t i = 0; i < columns.size() && i < cells.size() && x < width; ++i) {
        const int room = columns[i].width > 0 ? std::min(columns[i].width, width - x) : width - x;
        const std::u32string text = base::utf8::DecodeAll(cells[i]);
        const int used = TextCells(text);
        const int shift = columns[i].rightAligned && used < room ? room - used : 0;
        grid.Write(row, left + x + shift, text, back, fore, room - shift);
        x += room + 1;
    }
}

void DrawListBox(Grid& grid, const Rect& r, const ListBox& list) {
    const int back = list.backColor, fore = list.foreColor;
    const int frame = list.InsideLeft();
    grid.Fill(r, U' ', back, fore);
    if (frame) grid.Frame(r, back, fore, Grid::Line::Joined);
    const int left = r.left + frame, width = list.TextWidth();
    if (list.HasHead()) {
        std::vector<std::string> heads;
        for (const ListColumn& c : list.columns) heads.push_back(c.heading);
        DrawListRow(grid, r.top + frame, left, width, heads, list.columns, back, fore);
        // The line under the heads meets the frame.
        const int line = r.top + frame + 1;
        for (int c = left; c < r.left + r.width - frame; ++c) grid.Put(line, c, U'─', back, fore);
        if (frame) {
            grid.Put(line, r.left, U'├', back, fore);
            grid.Put(line, r.left + r.width - 1, U'┤', back, fore);
        }
    }
    // Only the shown rows are asked for.
    const ListRows* rows = list.Rows();
    const std::size_t count = list.RowCount(), first = list.TopRow();
    const int top = r.top + list.InsideTop(), shown = list.ShownRows();
    for (int i = 0; i < shown && first + i < count; ++i) {
        const std::size_t at = first + static_cast<std::size_t>(i);
        const bool current = at == list.CurrentRow();
        DrawListRow(grid, top + i, left, width, rows->Cells(at), list.columns,
                    current ? fore : back, current ? back : fore);
    }
    if (list.scrollBar) DrawScrollBar(grid, top, left + width, shown, first, count, back, fore);
}

void DrawForm(Grid& grid, const Application& app, const Form& form, bool active) {
    const Rect outer{form.top, form.left, form.height, form.width};
    const int back = form.backColor, fore = form.foreColor;
    grid.Fill(outer, U' ', back, fore);
    // The active window has a double frame, with its title centred in the top row.
    grid.Frame(outer, back, fore, active ? Grid::Line::Double : Grid::Line::Single);
    if (!form.caption.empty() && grid.RowOpen(form.top)) {
        std::u32string title = U" " + base::utf8::DecodeAll(form.caption) + U" ";
        int width = std::min(TextCells(title), form.width - 2);
        grid.Write(form.top, form.left + (form.width - width) / 2, title, back, fore, width);
    }
    const std::vector<int>& menu = app.MenuPath();
    // The menu bar stands on the row below the title.
    const std::vector<Rect> entries =
        grid.RowOpen(form.top + 1) ? MenuBarRects(form) : std::vector<Rect>{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bool selected = active && !menu.empty() && menu[0] == static_cast<int>(i);
        const Rect& e = entries[i];
        if (e.left + e.width > form.left + form.width - 1) break;
        CaptionText caption = ParseCaption(form.MenuBar()[i]->caption);
        int b = selected ? HighlightBack : back, f = selected ? HighlightFore : fore;
        grid.Fill(e, U' ', b, f);
        WriteCaption(grid, e.top, e.left + 1, caption, b, f,
                     selected ? HighlightAccess : AccessFore, e.width - 2);
    }
    const Rect inside = InsideOf(form);
    const auto& printed = form.PrintedLines();
    for (int row = 0; row < inside.height && row < static_cast<int>(printed.size()); ++row)
        grid.Write(inside.top + row, inside.left, printed[row], back, fore, inside.width);
    for (const auto& control : form.Controls()) {
        const Rect r = ScreenRectOf(form, *control);
        const bool cursor = active && menu.empty() && control->HasFocus();
        // A control on no open row draws nothing, except for where the cursor stands.
        if (!grid.AnyOpen(r.top, r.height) && !(cursor && control->Kind() == ControlKind::TextBox))
            continue;
        switch (control->Kind()) {
            case ControlKind::Label:
                DrawLabel(grid, r, *control);
                break;
            case ControlKind::CommandButton:
                DrawButton(grid, r, *control);
                break;
            case ControlKind::TextBox:
                DrawTextBox(grid, r, *control, cursor, app.Overwrite());
                break;
            case ControlKind::ListBox:
                DrawListBox(grid, r, static_cast<const ListBox&>(*control));
                break;
        }
    }
}

void DrawMenu(Grid& grid, const Form& form, const std::vector<int>& path) {
    for (std::size_t level = 1; level < path.size(); ++level) {
        const MenuList& list = MenuListAt(form, path, level);
        const Rect r = MenuListRect(form, path, level);
        grid.Fill(r, U' ', 7, 0);
        grid.Frame(r, 7, 0);
        for (int i = 0; i < static_cast<int>(list.size()) && i < r.height - 2; ++i) {
            const MenuItem& item = *list[i];
            const bool selected = path[level] == i;
            const int b = selected ? HighlightBack : 7, f = selected ? HighlightFore : 0;
            const int row = r.top + 1 + i;
            grid.Fill({row, r.left + 1, 1, r.width - 2}, U' ', b, f);
            std::string_view caption = item.caption;
            std::size_t tab = caption.find('\t');
            WriteCaption(grid, row, r.left + 2, ParseCaption(caption.substr(0, tab)), b, f,
                         selected ? HighlightAccess : AccessFore, r.width - 4);
            if (tab != std::string_view::npos) {
                std::u32string shortcut = base::utf8::DecodeAll(caption.substr(tab + 1));
                int column = r.left + r.width - 2 - TextCells(shortcut);
                grid.Write(row, column, shortcut, b, f);
            }
            if (!item.items.empty()) grid.Put(row, r.left + r.width - 3, U'►', b, f);
        }
    }
}

}  // namespace

namespace {

// The whole picture, or (`again`) the open rows of the grid over the picture before.
void DrawScreen(const Application& app, Grid& grid, bool again) {
    const auto& forms = app.ZOrder();
    // A bottom window over the whole screen leaves no desktop to clear: it fills every cell.
    const bool covered = !forms.empty() && forms.front()->top <= 0 && forms.front()->left <= 0 &&
                         forms.front()->top + forms.front()->height >= Grid::Rows &&
                         forms.front()->left + forms.front()->width >= Grid::Columns;
    if (again) {
        // The cursor stays as it was unless a text box that shows it is drawn again.
        if (!covered) grid.Fill({0, 0, Grid::Rows, Grid::Columns}, U' ', DesktopBack, DesktopFore);
    } else if (covered) {
        grid.cursorVisible = false;
    } else {
        grid.Clear(DesktopBack, DesktopFore);
    }
    const Form* active = app.ActiveForm();
    for (const Form* form : forms) DrawForm(grid, app, *form, form == active);
    if (active && !app.MenuPath().empty() && !active->MenuBar().empty())
        DrawMenu(grid, *active, app.MenuPath());
}

// Assigns `now` to `kept` and tells whether it was different (a comparison that leaves `kept`
// alone when equal, so that its storage is kept from picture to picture).
template <typename T, typename U>
bool Changed(T& kept, const U& now) {
    if (kept == now) return false;
    kept = now;
    return true;
}

}  // namespace

void RenderScreen(const Application& app, Grid& grid) {
    grid.OpenRows(Grid::AllRows);
    DrawScreen(app, grid, false);
}

// What the picture was drawn from, as far as the drawing reads it: each visible window and
// each of its controls.
struct Renderer::Looks {
    struct ControlLook {
        const Control* control = nullptr;
        Rect rect;
        ControlKind kind = ControlKind::Label;
        int back = 0, fore = 0;
        bool multiLine = false, scrollBar = false, accessKeys = false, focus = false;
        bool cursor = false, selected = false;
        std::size_t cursorPos = 0, first = 0;
        std::string caption;
        std::u32string chars;

        // Takes the control's look now; true when it differs from the one kept.
        // (The box that shows the cursor is drawn in every picture: typing over or not
        // follows without being kept here.)
        bool Take(const Control& c, const Rect& r, bool showCursor) {
            bool changed = false;
            // A list's rows come from its source, which may show other rows at any time.
            if (c.Kind() == ControlKind::ListBox) changed = true;
            changed |= Changed(control, &c);
            changed |= Changed(rect.top, r.top) | Changed(rect.left, r.left) |
                       Changed(rect.height, r.height) | Changed(rect.width, r.width);
            changed |= Changed(kind, c.Kind()) | Changed(back, c.backColor) |
                       Changed(fore, c.foreColor) | Changed(multiLine, c.multiLine) |
                       Changed(scrollBar, c.scrollBar) | Changed(accessKeys, c.accessKeys) |
                       Changed(focus, c.HasFocus()) | Changed(cursor, showCursor);
            changed |= Changed(caption, c.Caption());
            if (c.Kind() == ControlKind::TextBox) {
                changed |= Changed(chars, c.Chars()) | Changed(selected, c.AllSelected()) |
                           Changed(cursorPos, c.CursorPos()) | Changed(first, c.FirstShown());
            }
            return changed;
        }
    };
    struct FormLook {
        const Form* form = nullptr;
        int top = 0, left = 0, height = 0, width = 0, back = 0, fore = 0;
        bool active = false;
        std::string caption;
        std::vector<std::string> menuBar;
        std::vector<std::string> printed;
        std::vector<ControlLook> controls;

        // Takes the window's own look (not its controls'); true when it differs.
        bool Take(const Form& f, bool isActive) {
            bool changed = Changed(form, &f) | Changed(top, f.top) | Changed(left, f.left) |
                           Changed(height, f.height) | Changed(width, f.width) |
                           Changed(back, f.backColor) | Changed(fore, f.foreColor) |
                           Changed(active, isActive) | Changed(caption, f.caption);
            const auto& bar = f.MenuBar();
            if (menuBar.size() != bar.size()) {
                menuBar.resize(bar.size());
                changed = true;
            }
            for (std::size_t i = 0; i < bar.size(); ++i)
                changed |= Changed(menuBar[i], bar[i]->caption);
            changed |= Changed(printed, f.PrintedLines());
            return changed;
        }
    };
    std::vector<FormLook> forms;
    bool drawn = false;     // a picture was drawn from these looks
    bool menuOpen = false;  // it showed an open menu
};

Renderer::Renderer() : looks_(std::make_unique<Looks>()) {}
Renderer::~Renderer() = default;

void Renderer::Render(const Application& app) {
    Looks& looks = *looks_;
    const std::vector<const Form*> forms = app.ZOrder();
    const Form* active = app.ActiveForm();
    const bool menuOpen = !app.MenuPath().empty();
    // A menu is drawn over the windows and goes with their rows: a picture with one, or the
    // first after one, is drawn whole. So is any change to a window's own look.
    bool whole = !looks.drawn || menuOpen || looks.menuOpen;
    looks.menuOpen = menuOpen;
    looks.drawn = true;
    if (looks.forms.size() != forms.size()) {
        looks.forms.resize(forms.size());
        whole = true;
    }
    Grid::RowSet rows = 0;
    bool hideCursor = false;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const Form& form = *forms[i];
        Looks::FormLook& look = looks.forms[i];
        whole |= look.Take(form, &form == active);
        const auto& controls = form.Controls();
        if (look.controls.size() != controls.size()) {
            look.controls.resize(controls.size());
            whole = true;
        }
        for (std::size_t j = 0; j < controls.size(); ++j) {
            const Control& control = *controls[j];
            Looks::ControlLook& kept = look.controls[j];
            const Rect was = kept.rect;
            const bool hadCursor = kept.cursor;
            const Rect r = ScreenRectOf(form, control);
            const bool cursor = &form == active && !menuOpen && control.HasFocus() &&
                                control.Kind() == ControlKind::TextBox;
            if (!kept.Take(control, r, cursor)) continue;
            // The rows it stood on and the rows it stands on.
            rows |= Grid::RowsOf(was.top, was.height) | Grid::RowsOf(r.top, r.height);
            hideCursor |= hadCursor || cursor;
        }
    }
    if (whole) {
        RenderScreen(app, grid_);
        drawn_ = Grid::AllRows;
        return;
    }
    // (A box that shows the cursor is drawn even on no open row: where the cursor stands.)
    if (rows == 0 && !hideCursor) return;
    if (hideCursor) grid_.cursorVisible = false;
    grid_.OpenRows(rows);
    DrawScreen(app, grid_, true);
    grid_.OpenRows(Grid::AllRows);
    drawn_ |= rows;
}

}  // namespace screen
