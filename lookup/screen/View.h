#pragma once
// A view draws the model and supplies input events.

#include "lookup/screen/Event.h"

namespace screen {

class Application;

class View {
public:
    virtual ~View() = default;
    // Draws the whole state of the application (forms, open menu, open dialog) and shows it;
    // called once per handled event, so only changed cells need to reach the terminal.
    virtual void Render(const Application& app) = 0;
    // The next input event, waiting for it; Event::Type::End when input has ended.
    virtual Event NextEvent() = 0;
    // Ctrl+Z where the program gives it no meaning: the terminal is given back and the
    // program stops until it is resumed, then the screen is drawn anew. A view without a
    // terminal does nothing.
    virtual void Suspend() {}
    // Whether an input event is already there, so that NextEvent would not wait (the rest of
    // a paste, keys typed ahead). The facility draws only when none is: many characters
    // arriving at once are one redraw.
    virtual bool InputPending() { return false; }
    // The terminal's bell: a key was refused. Refusals before the next Render may ring once.
    virtual void Bell() {}
};

}  // namespace screen
