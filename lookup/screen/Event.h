#pragma once
// Input events handed from a view to the facility.

namespace screen {

struct Event {
    enum class Type { Key, Mouse, Resize, End };
    Type type = Type::Key;
    int keyCode = 0;   // key:: codes; for a character key its upper-case ASCII code, else 0
    int shift = 0;     // ShiftMask | CtrlMask | AltMask
    char32_t ch = 0;   // the character typed, 0 for a non-character key
    int row = 0, column = 0;  // mouse: screen cell (from 0) of a left click
};

}  // namespace screen
