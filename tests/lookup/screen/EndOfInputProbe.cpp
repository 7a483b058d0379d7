// Takes the terminal, puts a stale EINTR into errno (as a signal handled earlier leaves it),
// waits for one event and prints what it was. The test closes its input meanwhile: the
// view must report the end of input rather than wait for ever.
#include <cerrno>
#include <cstdio>
#include <exception>

#include "lookup/screen/TerminalView.h"

int main() {
    try {
        screen::TerminalView view;
        errno = EINTR;
        const screen::Event e = view.NextEvent();
        view.Restore();
        std::printf("%s\n", e.type == screen::Event::Type::End ? "end of input" : "an event");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
