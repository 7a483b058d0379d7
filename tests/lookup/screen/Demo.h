#pragma once
// The frame of the demo programs on the terminal view: the terminal is restored on any
// error, whose message goes to standard error with exit status 1.
#include <cstdio>
#include <exception>

#include "lookup/screen/TerminalView.h"

namespace screen {

template <class Body>
int RunDemo(Body body) {
    try {
        TerminalView view;
        try {
            body(view);
        } catch (...) {
            view.Restore();
            throw;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace screen
