#pragma once
// What a terminal sends as characters, turned into events: control characters, Escape and
// Alt+key, the usual xterm escape sequences (for terminals whose description lacks them),
// mouse reports and bracketed pastes. The keys ncurses decodes itself from the terminal's
// description never come here; the terminal view hands over everything else.
//
// Bracketed paste: the terminal marks a pasted text ("ESC [200~" ... "ESC [201~") so that its
// characters are taken as text, never as keys (a tab in it moving the focus, a control
// character running a shortcut). A start mark whose end never comes (cut off, or sent by
// something else) would swallow every shortcut after it, so paste mode also ends when no
// input came for the paste timeout (WaitLimit, Silence) and on a lone Escape.

#include <chrono>

#include "lookup/screen/Event.h"

namespace screen {

// The rows one turn of the mouse wheel scrolls.
inline constexpr int WheelRows = 3;

// xterm's modifier parameter (1 + 1 for Shift, 2 for Alt, 4 for Ctrl) as a shift state.
int ModifierShift(int parameter);

class InputDecoder {
public:
    static constexpr std::chrono::milliseconds DefaultPasteTimeout{500};

    // The characters that follow the one being decoded, within the escape delay.
    class Source {
    public:
        virtual ~Source() = default;
        // The next character, if one comes within the escape delay; false when none does or
        // what comes is not a character (the source keeps it for the next read).
        virtual bool Follow(char32_t& ch) = 0;
        // Gives a character back: the next read returns it first.
        virtual void Unget(char32_t ch) = 0;
    };

    explicit InputDecoder(std::chrono::milliseconds pasteTimeout = DefaultPasteTimeout);

    // The event a character read from the terminal makes, the rest of its sequence read from
    // `more`. Event::Type::None when it makes none: a paste mark, a control character that is
    // no key, a mouse report of another button, a sequence nobody knows. A mouse event holds
    // the terminal's cell, from 0.
    Event Decode(char32_t ch, Source& more);

    // How long the next read may wait for input, in milliseconds: the paste timeout inside a
    // paste, else -1 (for ever).
    int WaitLimit() const;
    // No input came within WaitLimit: a paste still open is over, the next character a key.
    void Silence();
    bool Pasting() const { return pasting_; }

private:
    Event Sequence(char32_t introducer, Source& more);
    Event Pasted(char32_t ch);
    std::chrono::milliseconds pasteTimeout_;
    bool pasting_ = false, pastedCr_ = false;  // inside a bracketed paste; its last was CR
};

}  // namespace screen
