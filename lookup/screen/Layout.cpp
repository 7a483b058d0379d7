/*
 * Works out screen rectangles afresh from the form's fields at each call, so a moved or resized
 * form needs no update here. Controls are placed from the corner InsideOf gives, drop-downs from
 * their MenuBarRects entry, and deeper menu lists from the list that opened them.
 */
#include "lookup/screen/Layout.h"

#include <algorithm>

#include "base/CellWidth.h"
#include "lookup/screen/TextLayout.h"

namespace screen {

// A form at row 0, 25 rows high, with a menu bar has its inside at row 2, 22 rows high.
Rect InsideOf(const Form& form) {
    int bar = form.MenuBar().empty() ? 0 : 1;
    return {form.top + 1 + bar, form.left + 1, form.height - 2 - bar, form.width - 2};
}

Rect ScreenRectOf(const Form& form, const Control& control) {
    Rect inside = InsideOf(form);
    return {inside.top + control.top, inside.left + control.left, control.height, control.width};
}

std::vector<Rect> MenuBarRects(const Form& form) {
    std::vector<Rect> rects;
    int column = form.left + 2;
    for (const auto& entry : form.MenuBar()) {
        // One blank each side of the text: a text of 4 cells takes 6, and the next entry starts
        // right after it.
        int width = TextCells(ParseCaption(entry->caption).text) + 2;
        rects.push_back({form.top + 1, column, 1, width});
        column += width;
    }
    return rects;
}

int ScrollThumb(std::size_t first, std::size_t scrollable, int track) {
    if (track <= 1 || scrollable == 0) return 0;
    const std::size_t cells = static_cast<std::size_t>(track - 1);
    first = std::min(first, scrollable);
    // Adding half the divisor rounds to the nearest cell: first 5 of 10 on a track of 5 gives 25 /
    // 10 = 2. The last position lands on the last cell.
    return static_cast<int>((first * cells + scrollable / 2) / scrollable);
}

// The path needs at least `level` valid indexes; a missing or wrong one makes at() throw.
const MenuList& MenuListAt(const Form& form, const std::vector<int>& path, std::size_t level) {
    const MenuItem* item = form.MenuBar().at(path.at(0)).get();
    for (std::size_t k = 1; k < level; ++k) item = item->items.at(path.at(k)).get();
    return item->items;
}

Rect MenuListRect(const Form& form, const std::vector<int>& path, std::size_t level) {
    const MenuList& list = MenuListAt(form, path, level);
    int text = 0, shortcut = 0;
    bool submenu = false;
    for (const auto& item : list) {
        std::string_view caption = item->caption;
        std::size_t tab = caption.find('\t');
        text = std::max(text, TextCells(ParseCaption(caption.substr(0, tab)).text));
        if (tab != std::string_view::npos)
            shortcut = std::max(shortcut, base::TextCells(caption.substr(tab + 1)));
        submenu = submenu || !item->items.empty();
    }
    // Frame, a blank each side, the text, then the shortcut or the submenu mark at the right.
    int width = 4 + text + std::max(shortcut > 0 ? shortcut + 3 : 0, submenu ? 2 : 0);
    int height = static_cast<int>(list.size()) + 2;
    Rect rect;
    if (level == 1) {
        Rect entry = MenuBarRects(form).at(path.at(0));
        rect = {entry.top + 1, entry.left - 1, height, width};
    } else {
        // The parent's rectangle is already moved onto the screen, so the submenu follows where
        // its parent really stands. The two frames share a column.
        Rect parent = MenuListRect(form, path, level - 1);
        // Beside the item that opened it, the first item on the item's row.
        rect = {parent.top + path.at(level - 1), parent.left + parent.width - 1, height, width};
    }
    // Sizes are cut first: std::clamp needs an upper bound that is not below 0.
    rect.width = std::min(rect.width, ScreenColumns);
    rect.height = std::min(rect.height, ScreenRows);
    rect.left = std::clamp(rect.left, 0, ScreenColumns - rect.width);
    rect.top = std::clamp(rect.top, 0, ScreenRows - rect.height);
    return rect;
}

}  // namespace screen
