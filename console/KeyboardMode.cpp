#include "console/KeyboardMode.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>

namespace console {
namespace {

// Shared with the exit and signal handlers, which may run at any moment; only
// async-signal-safe calls touch them there.
int savedFd = -1;
struct termios savedSettings;
volatile sig_atomic_t keyModeActive = 0;

void RestoreSaved() {
    if (keyModeActive != 0 && savedFd >= 0) {
        tcsetattr(savedFd, TCSANOW, &savedSettings);
        keyModeActive = 0;
    }
}

void OnSignal(int signalNumber) {
    RestoreSaved();
    // End the way the signal would have ended the program without this handler.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void InstallHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(RestoreSaved);
    for (int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        sigaction(signalNumber, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) continue;  // e.g. SIGHUP under nohup stays ignored
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(signalNumber, &action, nullptr);
    }
}

}  // namespace

KeyboardMode::KeyboardMode(int fd) : fd_(fd) {
    struct termios settings;
    if (isatty(fd) == 0 || tcgetattr(fd, &settings) != 0) return;
    terminal_ = true;
    savedFd = fd;
    savedSettings = settings;
    InstallHandlers();
}

KeyboardMode::~KeyboardMode() {
    Restore();
    if (terminal_ && savedFd == fd_) savedFd = -1;
}

void KeyboardMode::EnterKeyMode() {
    if (!terminal_ || keyMode_) return;
    struct termios settings = savedSettings;
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    keyModeActive = 1;  // before the change, so a signal in between still restores
    tcsetattr(fd_, TCSANOW, &settings);
    keyMode_ = true;
}

void KeyboardMode::Restore() {
    if (!keyMode_) return;
    keyMode_ = false;
    RestoreSaved();
}

}  // namespace console
