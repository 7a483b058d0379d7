#pragma once
// Input events handed from a view to the facility.

namespace screen {

struct Event {
    // Resize: the terminal changed its size. None: input arrived that makes no event (a
    // paste mark, a sequence nobody knows); a view keeps it to itself.
    enum class Type { Key, Mouse, Resize, None, End };
    Type type = Type::Key;
    int keyCode = 0;          // key:: codes; for a character key its upper-case ASCII code, else 0
    int shift = 0;            // ShiftMask | CtrlMask | AltMask
    char32_t ch = 0;          // the character typed, 0 for a non-character key
    int row = 0, column = 0;  // mouse: screen cell (from 0) of a left click
    // Mouse: 2 for the second click of a double click; the wheel's turn in rows (negative:
    // up), a turn being no click.
    int clicks = 1;
    int wheel = 0;
};

// A key without a character (keyCode from key::, or a letter's code with Ctrl or Alt).
inline Event KeyEvent(int keyCode, int shift = 0) {
    Event e;
    e.keyCode = keyCode;
    e.shift = shift;
    return e;
}

// A character typed: letters and digits carry their upper-case ASCII code as well, every
// other character code 0, so that no character is taken for a key like Page Up (33). A
// character with code 0 raises no KeyDown: it has no key code to report.
inline Event CharEvent(char32_t ch, int shift = 0) {
    Event e;
    e.ch = ch;
    e.shift = shift;
    if (ch >= U'a' && ch <= U'z')
        e.keyCode = static_cast<int>(ch - U'a' + U'A');
    else if (ch >= U'A' && ch <= U'Z') {
        e.keyCode = static_cast<int>(ch);
        e.shift |= 1;  // ShiftMask
    } else if ((ch >= U'0' && ch <= U'9') || ch == U' ')
        e.keyCode = static_cast<int>(ch);
    return e;
}

inline Event MouseEvent(int row, int column) {
    Event e;
    e.type = Event::Type::Mouse;
    e.row = row;
    e.column = column;
    return e;
}

// The second click of a double click at a cell.
inline Event DoubleClickEvent(int row, int column) {
    Event e = MouseEvent(row, column);
    e.clicks = 2;
    return e;
}

// The mouse wheel turned over a cell: `rows` down (negative: up).
inline Event WheelEvent(int row, int column, int rows) {
    Event e = MouseEvent(row, column);
    e.wheel = rows;
    return e;
}

}  // namespace screen
