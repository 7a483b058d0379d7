#pragma once
// Where things stand on the 80-by-25 screen: the inside of a window, its controls, the menu
// bar and the open menu lists. The renderer draws with it and the application hit-tests
// mouse clicks with it, so both always agree.

#include <memory>
#include <vector>

#include "lookup/screen/Form.h"

namespace screen {

constexpr int ScreenRows = 25, ScreenColumns = 80;

struct Rect {
    int top = 0, left = 0, height = 0, width = 0;
    bool Contains(int row, int column) const {
        return row >= top && row < top + height && column >= left && column < left + width;
    }
};

// The inside of a window: below the title row and the menu bar (when it has one), within
// the frame.
Rect InsideOf(const Form& form);
// A control's cells on the screen.
Rect ScreenRectOf(const Form& form, const Control& control);
// One rectangle per menu-bar entry, on the row below the title.
std::vector<Rect> MenuBarRects(const Form& form);

// The scroll bar's thumb: its cell on a track of `track` cells (from 0) when `first` of
// `scrollable` positions is shown first (scrollable 0: all is shown, the thumb at the top).
int ScrollThumb(std::size_t first, std::size_t scrollable, int track);

using MenuList = std::vector<std::unique_ptr<MenuItem>>;
// The list shown at `level` (1: the drop-down of bar entry path[0]; 2: the submenu of item
// path[1] of it; ...) for an open menu `path`, and its frame on the screen.
const MenuList& MenuListAt(const Form& form, const std::vector<int>& path, std::size_t level);
Rect MenuListRect(const Form& form, const std::vector<int>& path, std::size_t level);

}  // namespace screen
