#pragma once
// The view on a real terminal, through ncursesw (the only file that includes it). The
// screen's 80 by 25 cells are drawn centred in a larger terminal; a smaller one shows a
// request to enlarge it and ignores keys until it is large enough.
//
// The terminal is raw (Ctrl+C and Ctrl+S are keys, not signals or flow control) with a
// short escape delay, so that Escape and Alt+letter answer at once. Pastes come marked
// (bracketed paste): their characters are text, never keys (InputDecoder.h; a paste whose end
// mark never comes ends after half a second without input, or at Escape), and input already
// waiting is handed out before the screen is drawn again, so a paste is one redraw. Constructing
// the view takes the terminal over; destroying it, Restore, or SIGTERM, SIGHUP, SIGQUIT and SIGINT
// give it back, and Suspend (Ctrl+Z) gives it back while the program is stopped. With
// NO_COLOR set (to anything but the empty text) the screen has no colours: highlights show
// in reverse video.

#include <memory>

#include "lookup/screen/View.h"

namespace screen {

class TerminalView : public View {
public:
    // Throws std::runtime_error when standard input or output is not a terminal or the
    // terminal cannot be set up. One TerminalView at a time.
    TerminalView();
    ~TerminalView() override;
    TerminalView(const TerminalView&) = delete;
    TerminalView& operator=(const TerminalView&) = delete;

    void Render(const Application& app) override;
    Event NextEvent() override;
    void Suspend() override;
    bool InputPending() override;
    void Bell() override;
    // Gives the terminal back now, for example before an error message is printed; later
    // calls and the destructor do nothing more.
    void Restore() noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace screen
