/*
 * Turns one character read from the terminal, with whatever follows it in the Source, into a
 * single event. Decode answers plain characters itself and passes the rest of an escape sequence
 * to Sequence and the characters of an open paste to Pasted. The paste state lasts between calls:
 * the start mark opens it in Sequence, the end mark or Silence closes it. The caller is to wait no
 * longer than WaitLimit for the next character and to call Silence when that time runs out.
 */
#include "lookup/screen/InputDecoder.h"

#include <cstdio>
#include <string>
#include <utility>

#include "lookup/screen/Form.h"

namespace screen {

namespace {

constexpr int PasteStart = 200, PasteEnd = 201;

Event NoEvent() {
    Event e;
    e.type = Event::Type::None;
    return e;
}

// The rows a wheel report's button turns: bit 0 set for a turn down (button 5), clear for up.
int Wheel(unsigned button) { return (button & 1) ? WheelRows : -WheelRows; }

}  // namespace

// The parameter is one more than its bits: 1 means no modifier, 6 gives 5, which is Shift and
// Ctrl.
int ModifierShift(int parameter) {
    int bits = parameter - 1, shift = 0;
    if (bits & 1) shift |= ShiftMask;
    if (bits & 2) shift |= AltMask;
    if (bits & 4) shift |= CtrlMask;
    return shift;
}

InputDecoder::InputDecoder(std::chrono::milliseconds pasteTimeout) : pasteTimeout_(pasteTimeout) {}

int InputDecoder::WaitLimit() const {
    return pasting_ ? static_cast<int>(pasteTimeout_.count()) : -1;
}

void InputDecoder::Silence() {
    pasting_ = false;
    pastedCr_ = false;
}

Event InputDecoder::Decode(char32_t ch, Source& more) {
    // Escape alone gets past this test, since the mark that ends a paste begins with it.
    if (pasting_ && ch != 27) return Pasted(ch);
    switch (ch) {
        case 27: {
            char32_t next = 0;
            // A second Escape goes back because it may open a sequence of its own, which the next
            // Decode then reads.
            if (!more.Follow(next) || next == 27) {
                if (next == 27) more.Unget(next);  // Escape pressed twice: two Escapes
                Silence();                         // Escape leaves a paste
                return KeyEvent(key::Escape);
            }
            if (next == U'[' || next == U'O') return Sequence(next, more);
            // Alt+key arrives as Escape and the key.
            Event e = CharEvent(next);
            if (next >= 1 && next <= 26) e = KeyEvent('A' + static_cast<int>(next) - 1, CtrlMask);
            e.shift |= AltMask;
            e.ch = 0;
            if (e.keyCode == 0) e.ch = next;
            return e;
        }
        case 13:
        case 10:
            return KeyEvent(key::Enter);
        case 9:
            return KeyEvent(key::Tab);
        case 8:
        case 127:
            return KeyEvent(key::Backspace);
        default:
            break;
    }
    // Character 3 is Ctrl+C. 8, 9, 10 and 13 were taken above, so Ctrl+H, I, J and M come out as
    // Backspace, Tab and Enter.
    if (ch >= 1 && ch <= 26) return KeyEvent('A' + static_cast<int>(ch) - 1, CtrlMask);
    if (ch < 32) return NoEvent();
    return CharEvent(ch);
}

// A character of a pasted text: a line break (CR, LF or CR LF) is Enter, a tab a space,
// and other control characters are no text and are dropped.
Event InputDecoder::Pasted(char32_t ch) {
    // Must be read before the next line overwrites the flag. CR LF gives one Enter, LF LF or CR CR
    // two.
    const bool lineFeedAfterCr = ch == 10 && pastedCr_;
    pastedCr_ = ch == 13;
    if (ch == 13 || ch == 10) return lineFeedAfterCr ? NoEvent() : KeyEvent(key::Enter);
    if (ch == 9) ch = U' ';
    if (ch < 32 || ch == 127) return NoEvent();
    return CharEvent(ch);
}

Event InputDecoder::Sequence(char32_t introducer, Source& more) {
    std::string body;
    char32_t ch = 0;
    while (more.Follow(ch)) {
        body.push_back(static_cast<char>(ch & 0x7F));
        // After O one character ends the sequence; after [ the parameters run on to a character
        // from 0x40 to 0x7E.
        if (introducer == U'O' || (ch >= 0x40 && ch <= 0x7E)) break;
        // Without this limit a sequence lacking its final character would swallow input for as
        // long as it kept coming.
        if (body.size() > 16) break;
    }
    if (body.empty()) return KeyEvent(introducer == U'O' ? 'O' : '[', AltMask);
    char final = body.back();
    std::string params = body.substr(0, body.size() - 1);
    int first = 0, second = 1;
    // With no parameters `second` stays 1, no modifier; "5;3" gives 5 and Alt.
    if (std::sscanf(params.c_str(), "%d;%d", &first, &second) < 1) first = 0;
    int shift = ModifierShift(second);
    if (introducer == U'[' && body == "M") {
        // X10 mouse report: button, column and row, each plus 32.
        char32_t b = 0, x = 0, y = 0;
        if (!(more.Follow(b) && more.Follow(x) && more.Follow(y))) return NoEvent();
        const int row = static_cast<int>(y) - 33, column = static_cast<int>(x) - 33;
        // The wheel bit is tested first: a turn up is 64, whose low two bits are 0 and would pass
        // for a click below.
        if (((b - 32) & 64) != 0) return WheelEvent(row, column, Wheel(b - 32));
        if (((b - 32) & 3) == 0) return MouseEvent(row, column);
        return NoEvent();
    }
    if (introducer == U'[' && !params.empty() && params[0] == '<') {
        int button = 0, x = 0, y = 0;
        if (std::sscanf(params.c_str() + 1, "%d;%d;%d", &button, &x, &y) == 3 && final == 'M') {
            if ((button & 64) != 0) return WheelEvent(y - 1, x - 1, Wheel(button));
            if ((button & 3) == 0) return MouseEvent(y - 1, x - 1);
        }
        return NoEvent();
    }
    switch (final) {
        case 'A':
            return KeyEvent(key::Up, shift);
        case 'B':
            return KeyEvent(key::Down, shift);
        case 'C':
            return KeyEvent(key::Right, shift);
        case 'D':
            return KeyEvent(key::Left, shift);
        case 'H':
            return KeyEvent(key::Home, shift);
        case 'F':
            return KeyEvent(key::End, shift);
        case 'Z':
            return KeyEvent(key::Tab, ShiftMask);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            // Relies on consecutive function key codes: R is 2 past P, so F1 + 2.
            return KeyEvent(key::F1 + (final - 'P'), shift);
        case '~': {
            if (first == PasteStart || first == PasteEnd) {
                pasting_ = first == PasteStart;
                // A line feed that opens this paste must not count as the second half of a CR LF
                // from the last one.
                pastedCr_ = false;
                return NoEvent();  // the text follows
            }
            // The numbers have gaps (16 and 22 are absent), so a table is needed. "15;5~" finds F1
            // + 4 and carries Ctrl.
            static const std::pair<int, int> tilde[] = {
                {1, key::Home},    {2, key::Insert},   {3, key::Delete},   {4, key::End},
                {5, key::PageUp},  {6, key::PageDown}, {7, key::Home},     {8, key::End},
                {11, key::F1},     {12, key::F1 + 1},  {13, key::F1 + 2},  {14, key::F1 + 3},
                {15, key::F1 + 4}, {17, key::F1 + 5},  {18, key::F1 + 6},  {19, key::F1 + 7},
                {20, key::F1 + 8}, {21, key::F1 + 9},  {23, key::F1 + 10}, {24, key::F1 + 11}};
            for (auto [n, code] : tilde)
                if (n == first) return KeyEvent(code, shift);
            break;
        }
        default:
            break;
    }
    return NoEvent();
}

}  // namespace screen
