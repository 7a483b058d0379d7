#include "console/Console.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <memory>
#include <string>

#include "base/SafeText.h"
#include "base/Utf8.h"
#include "console/KeyboardMode.h"

namespace console {
namespace {

using Clock = std::chrono::steady_clock;
// Longest time written text may wait in the buffer while the program keeps writing.
constexpr auto FlushInterval = std::chrono::milliseconds(30);
constexpr int ScreenRows = 25;
constexpr int ScreenColumns = 80;

// Waits up to `milliseconds` for a byte on `fd` (for ever when negative); -1 when none
// came. A wait for ever goes on after a signal: a program stopped by Ctrl+Z and resumed is
// still waiting for its key.
int ReadByteWithin(int fd, int milliseconds) {
    for (;;) {
        struct pollfd request {
            fd, POLLIN, 0
        };
        const int ready = poll(&request, 1, milliseconds);
        if (ready < 0 && errno == EINTR && milliseconds < 0) continue;
        if (ready <= 0 || (request.revents & POLLIN) == 0) return -1;
        unsigned char byte = 0;
        const ssize_t count = read(fd, &byte, 1);
        if (count < 0 && errno == EINTR && milliseconds < 0) continue;
        return count == 1 ? byte : -1;
    }
}

}  // namespace

struct Console::Impl {
    Impl(int in, int out, Output kind)
        : inFd(in),
          outFd(out),
          keyboard(in),
          screen(kind == Output::Screen || (kind == Output::Detect && isatty(out) != 0)) {}

    int inFd;
    int outFd;
    KeyboardMode keyboard;
    const bool screen;   // cursor sequences; otherwise plain lines
    std::string output;  // written, not yet flushed
    Clock::time_point lastFlush = Clock::now();
    std::string input;  // read, not yet taken (lines of a pipe)
    bool inputEnded = false;
    bool atLineStart = true;

    // Plain lines: the row being written, from column 1, until it ends. `rowSent` bytes of
    // it are already in `output` (a prompt written out before a read).
    int row = 1;
    std::string rowText;
    std::size_t rowSent = 0;

    // Ends the row being written. A row with a line end is a line even when empty; a row
    // without one is a line only when text was written to it (blanks alone erased it).
    void EndRow(bool lineEnd) {
        const bool blank = rowText.find_first_not_of(' ', rowSent) == std::string::npos;
        if (lineEnd || rowSent > 0 || !blank) {
            output.append(rowText, rowSent);
            output += '\n';
        }
        rowText.clear();
        rowSent = 0;
        if (lineEnd && row < ScreenRows) ++row;
    }

    // Plain lines: `text` at the end of the row, each line end ending it.
    void WriteLines(std::string_view text) {
        for (;;) {
            const std::size_t end = text.find('\n');
            rowText.append(text.substr(0, end));
            if (end == std::string_view::npos) return;
            EndRow(true);
            text.remove_prefix(end + 1);
        }
    }

    // Writes `output` to the screen.
    void WriteOut() {
        if (output.empty()) return;
        // A screen that is gone (a pipe whose reader ended) must not end the program with
        // SIGPIPE: the generator would lose its uncommitted rows. The signal is held back
        // while writing and taken if the write raised it; the disposition stays untouched, so
        // programs the console programs start get the usual one.
        sigset_t pipeSignal, previousMask;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
        bool screenGone = false;
        std::size_t done = 0;
        while (done < output.size()) {
            ssize_t count = write(outFd, output.data() + done, output.size() - done);
            if (count > 0) {
                done += static_cast<std::size_t>(count);
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else if (count < 0 && errno == EAGAIN) {
                struct pollfd request {
                    outFd, POLLOUT, 0
                };
                poll(&request, 1, 100);
            } else {
                screenGone = count < 0 && errno == EPIPE;
                break;  // the screen is gone; nothing more can be shown
            }
        }
        if (screenGone && sigismember(&previousMask, SIGPIPE) == 0) {
            const struct timespec noWait {};
            sigtimedwait(&pipeSignal, nullptr, &noWait);
        }
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        output.clear();
        lastFlush = Clock::now();
    }

    // Plain lines: the cursor to a row and column.
    void PlaceInRow(int toRow, int column) {
        const std::size_t cells = static_cast<std::size_t>(column - 1);
        if (toRow == row) {
            const base::utf8::Prefix kept = base::utf8::PrefixOf(rowText, cells);
            if (kept.chars < cells) {
                rowText.append(cells - kept.chars, ' ');
                return;
            }
            if (kept.bytes >= rowSent) {
                rowText.resize(kept.bytes);  // written anew from here
                return;
            }
        }
        EndRow(false);
        row = toRow;
        rowText.assign(cells, ' ');
    }

    // One line without its line end (LF, or CR LF); false at the end of input.
    bool ReadLine(std::string& line) {
        for (;;) {
            std::size_t end = input.find('\n');
            if (end != std::string::npos) {
                line.assign(input, 0, end);
                input.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return true;
            }
            if (inputEnded) {
                if (input.empty()) return false;
                line.swap(input);
                input.clear();
                return true;
            }
            char chunk[4096];
            ssize_t count = read(inFd, chunk, sizeof chunk);
            if (count < 0 && errno == EINTR) continue;
            if (count > 0) {
                input.append(chunk, static_cast<std::size_t>(count));
                continue;
            }
            // End of input. On a terminal that is Ctrl+D for this one line only.
            if (keyboard.IsTerminal()) {
                if (input.empty()) return false;
                line.swap(input);
                input.clear();
                return true;
            }
            inputEnded = true;
        }
    }

    // After the first byte of a key, takes the rest of it: the remainder of an escape
    // sequence (cursor and function keys) or of a UTF-8 character.
    void DiscardRestOfKey(int first) {
        if (first == 0x1b) {
            int next = ReadByteWithin(inFd, 10);
            if (next == '[') {
                int byte;
                do byte = ReadByteWithin(inFd, 10);
                while (byte >= 0x20 && byte < 0x40);  // parameters and intermediates
            } else if (next == 'O') {
                ReadByteWithin(inFd, 10);
            }
            return;
        }
        int continuation = first >= 0xf0 ? 3 : first >= 0xe0 ? 2 : first >= 0xc0 ? 1 : 0;
        while (continuation-- > 0 && ReadByteWithin(inFd, 10) >= 0) {
        }
    }
};

Console::Console(int inFd, int outFd, Output output)
    : impl_(std::make_unique<Impl>(inFd, outFd, output)) {}

Console::~Console() {
    if (!impl_->screen) impl_->EndRow(false);
    Flush();
    // impl_ is destroyed next: its keyboard mode restores the terminal.
}

bool Console::IsScreen() const { return impl_->screen; }

void Console::Clear() {
    if (impl_->screen) {
        Write("\x1b[H\x1b[2J");
    } else {
        impl_->EndRow(false);
        impl_->row = 1;
        Flush();
    }
    impl_->atLineStart = true;
}

void Console::Locate(int row, int column) {
    row = row < 1 ? 1 : row > ScreenRows ? ScreenRows : row;
    column = column < 1 ? 1 : column > ScreenColumns ? ScreenColumns : column;
    if (impl_->screen) {
        char sequence[16] = "\x1b[";
        char* end = std::to_chars(sequence + 2, sequence + sizeof sequence, row).ptr;
        *end++ = ';';
        end = std::to_chars(end, sequence + sizeof sequence, column).ptr;
        *end++ = 'H';
        Write(std::string_view(sequence, static_cast<std::size_t>(end - sequence)));
    } else {
        impl_->PlaceInRow(row, column);
    }
    impl_->atLineStart = column == 1;
}

void Console::Write(std::string_view text) {
    if (text.empty()) return;
    impl_->atLineStart = text.back() == '\n';
    if (!impl_->screen) {
        impl_->WriteLines(text);
        impl_->WriteOut();  // the lines that have ended
        return;
    }
    impl_->output.append(text);
    if (Clock::now() - impl_->lastFlush >= FlushInterval) Flush();
}

void Console::WriteLine(std::string_view text) {
    if (!impl_->screen) {
        impl_->WriteLines(text);
        Write("\n");
        return;
    }
    impl_->output.append(text);
    Write("\n");
}

void Console::Flush() {
    if (!impl_->screen) {
        // The row so far goes out too: a prompt must be seen before the answer is read.
        impl_->output.append(impl_->rowText, impl_->rowSent);
        impl_->rowSent = impl_->rowText.size();
    }
    impl_->WriteOut();
}

void Console::EndLine() {
    if (!impl_->screen) {
        impl_->EndRow(false);
        impl_->atLineStart = true;
        Flush();
        return;
    }
    if (!impl_->atLineStart) WriteLine("");
}

void Console::Release() {
    if (!impl_->screen) impl_->EndRow(false);
    Flush();
    impl_->keyboard.Restore();
}

std::string Console::LineInput(std::string_view prompt) {
    for (;;) {
        Write(prompt);
        Flush();
        impl_->keyboard.Restore();  // the terminal echoes and edits the line itself
        std::string line;
        bool gotLine = impl_->ReadLine(line);
        if (!impl_->keyboard.IsTerminal() || !impl_->screen) {
            // Nothing echoes a pipe, and the terminal's echo is not in a file: the answer is
            // written as if it had been typed there.
            WriteLine(base::SafeText(line));
        } else if (!gotLine) {
            WriteLine("");  // Ctrl+D: the terminal did not move to the next line
        } else {
            impl_->atLineStart = true;  // the echoed Enter ended the line
        }
        std::string answer;
        if (ParseLineAnswer(line, answer)) return answer;
        WriteLine("Redo from start");
    }
}

bool Console::PollKey() {
    if (!impl_->keyboard.IsTerminal()) return false;
    // Key mode stays on between polls, so keys typed during a long loop are neither
    // echoed over the screen nor held back by line editing.
    impl_->keyboard.EnterKeyMode();
    int first = ReadByteWithin(impl_->inFd, 0);
    if (first < 0) return false;
    impl_->DiscardRestOfKey(first);
    return true;
}

void Console::WaitForKey() {
    Flush();
    if (!impl_->keyboard.IsTerminal()) {
        std::string line;
        impl_->ReadLine(line);
        return;
    }
    impl_->keyboard.EnterKeyMode();
    int first = ReadByteWithin(impl_->inFd, -1);
    if (first >= 0) impl_->DiscardRestOfKey(first);
    impl_->keyboard.Restore();
}

}  // namespace console
