#pragma once
// The keyboard's terminal mode. Key mode (no echo, no line buffering, signals still on) is
// used while keys are read; the user's own settings are in force otherwise. The saved
// settings are put back on every way out: the destructor, exit, and SIGINT, SIGQUIT,
// SIGTERM and SIGHUP (the keys for the first two still work in key mode). Ctrl+Z (SIGTSTP)
// puts them back while the program is stopped, and key mode returns when it is continued
// in the foreground. A process has one console, so one keyboard mode is active at a time.

namespace console {

class KeyboardMode {
public:
    explicit KeyboardMode(int fd);  // saves the settings when `fd` is a terminal
    ~KeyboardMode();                // restores them
    KeyboardMode(const KeyboardMode&) = delete;
    KeyboardMode& operator=(const KeyboardMode&) = delete;

    bool IsTerminal() const { return terminal_; }
    // Reads wait for one byte and no byte is echoed. Does nothing when already in key mode.
    void EnterKeyMode();
    // The user's own settings (echo and line editing, for line input).
    void Restore();

private:
    int fd_;
    bool terminal_ = false;
    bool keyMode_ = false;
};

}  // namespace console
