#pragma once
// A program in a real terminal: a detached tmux session on its own server socket, so tests
// run in parallel without touching the user's tmux. Keys are sent with send-keys and the
// screen is read with capture-pane.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class TmuxSession {
public:
    // Starts `command` (a shell command line, run by sh in `workDir`) in a new session of
    // `columns` by `rows`, TERM=screen-256color. After the command ends the pane stays, so
    // its last screen and exit status can still be read. To check the shell prompt after a
    // program ends, start "sh" and type the program's command line with SendText.
    TmuxSession(const std::string& command, const std::filesystem::path& workDir, int columns = 80,
                int rows = 25);
    ~TmuxSession();  // kills the server
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // tmux key names ("Enter", "PageDown", "C-n", "M-i", "F10", "Escape") or literal text.
    void SendKeys(const std::vector<std::string>& keys);
    void SendText(const std::string& text);  // literal text, no key names
    // A left mouse click at a screen cell (from 0), as an SGR mouse report; the program
    // must have turned mouse reporting on.
    void Click(int row, int column);
    void Wheel(int row, int column, bool down);  // one turn of the mouse wheel over a cell
    void Resize(int columns, int rows);

    // The screen as rows of text (trailing blanks removed).
    std::vector<std::string> Screen() const;
    std::string ScreenText() const;  // rows joined with '\n'
    // The screen with its colours and attributes as SGR escape sequences.
    std::string ScreenWithAttributes() const;
    // Waits until the screen contains `text`; false after `timeout`.
    bool WaitFor(const std::string& text,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits until the screen stops changing for `quiet` (for negative checks).
    void WaitQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(200),
                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // A tmux format about the pane, such as "#{alternate_on}" or "#{mouse_any_flag}".
    std::string Query(const std::string& format) const;
    // True once the command has ended; its exit status then.
    bool Exited() const;
    int ExitStatus() const;
    bool WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // For a program started from an interactive sh in the session: Ctrl+Z, then, at the
    // shell's prompt, the terminal's settings as the shell has them while the program is
    // stopped ("echo icanon" as stty shows them: "echo icanon" or "-echo -icanon"), and
    // `whileStopped`, then fg. Empty when the program did not stop.
    std::string StopAndContinue(const std::function<void()>& whileStopped = {});

private:
    std::string Tmux(const std::vector<std::string>& args) const;
    void MouseReport(int button, int row, int column);
    std::string socket_;
    std::filesystem::path statusFile_;
};

}  // namespace testsupport
