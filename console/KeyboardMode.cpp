#include "console/KeyboardMode.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>

namespace console {
namespace {

// Shared with the exit and signal handlers, which may run at any moment; only
// async-signal-safe calls touch them there.
int savedFd = -1;
struct termios savedSettings;
struct termios keySettings;
volatile sig_atomic_t keyModeActive = 0;  // the terminal is in key mode now
volatile sig_atomic_t keyModeWanted = 0;  // the program is reading keys (also while stopped)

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

// Key mode again if keys are being read, once the program is in the foreground (setting
// the terminal from the background would stop it).
void ResumeKeyMode() {
    if (keyModeWanted != 0 && keyModeActive == 0 && savedFd >= 0 &&
        tcgetpgrp(savedFd) == getpgrp()) {
        keyModeActive = 1;
        tcsetattr(savedFd, TCSANOW, &keySettings);
    }
}

// Installs `handler` for `signalNumber`, blocking no other signal while it runs.
void Catch(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signalNumber, &action, nullptr);
}

void OnStop(int);

void CatchStop() { Catch(SIGTSTP, OnStop, SA_RESTART); }

// Ctrl+Z: the shell gets its terminal back as the user left it, then the program stops as
// it would have without this handler. When it goes on (or was not stopped at all, as
// with no shell to come back to) key mode returns.
void OnStop(int) {
    const int savedErrno = errno;
    RestoreSaved();
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    raise(SIGTSTP);  // pending until it is unblocked below, where the program stops
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    CatchStop();
    ResumeKeyMode();
    errno = savedErrno;
}

// Continued (fg, or bg and later fg).
void OnContinue(int) {
    const int savedErrno = errno;
    ResumeKeyMode();
    errno = savedErrno;
}

void InstallHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(RestoreSaved);
    for (int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP}) {
        struct sigaction previous {};
        sigaction(signalNumber, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) continue;  // e.g. SIGHUP under nohup stays ignored
        if (signalNumber == SIGTSTP) {
            CatchStop();
            continue;
        }
        Catch(signalNumber, OnSignal, 0);
    }
    Catch(SIGCONT, OnContinue, SA_RESTART);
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
    keySettings = savedSettings;
    keySettings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    keySettings.c_cc[VMIN] = 1;
    keySettings.c_cc[VTIME] = 0;
    keyModeWanted = 1;
    keyModeActive = 1;  // before the change, so a signal in between still restores
    tcsetattr(fd_, TCSANOW, &keySettings);
    keyMode_ = true;
}

void KeyboardMode::Restore() {
    if (!keyMode_) return;
    keyMode_ = false;
    keyModeWanted = 0;
    RestoreSaved();
}

}  // namespace console
