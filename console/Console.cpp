#include "console/Console.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <string>

#include "base/SafeText.h"
#include "console/KeyboardMode.h"

namespace console {
namespace {

using Clock = std::chrono::steady_clock;
// Longest time written text may wait in the buffer while the program keeps writing.
constexpr auto FlushInterval = std::chrono::milliseconds(30);
constexpr int ScreenRows = 25;
constexpr int ScreenColumns = 80;

// Waits up to `milliseconds` for a byte on `fd`; -1 when none came.
int ReadByteWithin(int fd, int milliseconds) {
    struct pollfd request {
        fd, POLLIN, 0
    };
    if (poll(&request, 1, milliseconds) <= 0 || (request.revents & POLLIN) == 0) return -1;
    unsigned char byte = 0;
    return read(fd, &byte, 1) == 1 ? byte : -1;
}

}  // namespace

struct Console::Impl {
    Impl(int in, int out) : inFd(in), outFd(out), keyboard(in) {}

    int inFd;
    int outFd;
    KeyboardMode keyboard;
    std::string output;  // written, not yet flushed
    Clock::time_point lastFlush = Clock::now();
    std::string input;  // read, not yet taken (lines of a pipe)
    bool inputEnded = false;
    bool atLineStart = true;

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

Console::Console(int inFd, int outFd) : impl_(new Impl(inFd, outFd)) {}

Console::~Console() {
    Flush();
    delete impl_;  // restores the terminal
}

void Console::Clear() {
    Write("\x1b[H\x1b[2J");
    impl_->atLineStart = true;
}

void Console::Locate(int row, int column) {
    row = row < 1 ? 1 : row > ScreenRows ? ScreenRows : row;
    column = column < 1 ? 1 : column > ScreenColumns ? ScreenColumns : column;
    char sequence[16] = "\x1b[";
    char* end = std::to_chars(sequence + 2, sequence + sizeof sequence, row).ptr;
    *end++ = ';';
    end = std::to_chars(end, sequence + sizeof sequence, column).ptr;
    *end++ = 'H';
    Write(std::string_view(sequence, static_cast<std::size_t>(end - sequence)));
    impl_->atLineStart = column == 1;
}

void Console::Write(std::string_view text) {
    if (text.empty()) return;
    impl_->output.append(text);
    impl_->atLineStart = text.back() == '\n';
    if (Clock::now() - impl_->lastFlush >= FlushInterval) Flush();
}

void Console::WriteLine(std::string_view text) {
    impl_->output.append(text);
    Write("\n");
}

void Console::Flush() {
    std::string& output = impl_->output;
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
        ssize_t count = write(impl_->outFd, output.data() + done, output.size() - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && errno == EAGAIN) {
            struct pollfd request {
                impl_->outFd, POLLOUT, 0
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
    impl_->lastFlush = Clock::now();
}

void Console::EndLine() {
    if (!impl_->atLineStart) WriteLine("");
}

void Console::Release() {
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
        if (!impl_->keyboard.IsTerminal()) {
            // Nothing echoes a pipe: show the answer as if it had been typed.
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
