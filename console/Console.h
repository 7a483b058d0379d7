#pragma once
// The console of the two console programs: a 25-row, 80-column text screen written with
// VT sequences, and a keyboard. On a terminal, keys are read through termios without echo
// and the terminal is restored on every way out (and while the program is stopped by
// Ctrl+Z). When standard input is not a terminal, lines are read from it: polling never
// finds a key waiting, waiting for a key reads one line, and end of input answers a prompt
// with an empty answer and ends a wait at once.
//
// When standard output is not a terminal (a file or a pipe) there is no screen to place
// text on: the rows become plain lines, in the order they are written, without any cursor
// sequence. Clearing and placing the cursor on another row end the row being written; a
// row that only blanks were written to without a line end was an erasure and is left out;
// placing the cursor on the row being written, at or before its end, writes the row anew
// from that column. Each line is written out as soon as it ends.

#include <memory>
#include <string>
#include <string_view>

namespace console {

class Console {
public:
    // What the output is: a screen (cursor sequences) or plain lines; Detect takes a screen
    // when `outFd` is a terminal.
    enum class Output { Detect, Screen, Lines };

    // Reads from `inFd`, writes to `outFd` (standard input and output by default).
    explicit Console(int inFd = 0, int outFd = 1, Output output = Output::Detect);
    ~Console();  // flushes output and restores the terminal
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // True when the output is a screen, false when it gets plain lines.
    bool IsScreen() const;

    void Clear();                           // clears the screen, cursor to row 1, column 1
    void Locate(int row, int column);       // rows and columns from 1
    void Write(std::string_view text);      // at the cursor, no line end
    void WriteLine(std::string_view text);  // text, then a line end
    // Output is buffered; it is flushed before any read and on Flush, and at most every
    // few dozen milliseconds while writing, so a fast loop never waits on the terminal.
    // Plain lines are written out as each one ends; Flush also writes the part of the row
    // written so far (a prompt).
    void Flush();
    // Ends the current line unless the cursor is already at the start of one.
    void EndLine();
    // Flushes the output and gives the terminal back its own settings, for a program that
    // ends without unwinding (the console stays usable).
    void Release();

    // Console line input: writes `prompt` at the cursor, reads one line and returns the
    // answer. Leading blanks, tabs and line feeds are skipped; a quoted answer is the text
    // up to the closing quote; otherwise the text up to the first comma or the line's end,
    // with trailing blanks removed. When anything but the line's end follows the answer,
    // "Redo from start" is written on a line of its own and the prompt is shown again.
    std::string LineInput(std::string_view prompt);

    // Takes a waiting key without echo and without waiting; false when none is waiting.
    bool PollKey();
    // Waits for a key and discards it.
    void WaitForKey();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The parsing rule of LineInput for one typed line: true and the answer when the line is
// acceptable, false when "Redo from start" applies.
bool ParseLineAnswer(std::string_view line, std::string& answer);

// The failure report: the message on a line of its own, then "Press any key to return to
// system"; waits for a key and ends the process with exit status 1.
[[noreturn]] void FailureReport(Console& console, std::string_view message);

}  // namespace console
