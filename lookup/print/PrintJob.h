#pragma once
// The printer itself: where the setting QRX_PRINTER sends each report, one job per report.
//
// A setting starting with "|" is a command (split at blanks, run directly, no shell) that the
// report is piped to; any other setting is a file or device that the report is appended to.
// Unset or empty: "|lp" when lp is on the PATH, otherwise the file QRX.PRN in the current
// folder. A job starts with its first line, so a report of no line starts none (lp refuses
// empty input). Lines are gathered and written a buffer at a time.
//
// Any failure (a command that cannot run, exits non-zero, is killed, ends without reading
// everything; a file that cannot be opened or written, a full disk; a destination that
// takes nothing or never ends within the time limit) throws PrintError naming the setting,
// and the job is over: a command still running is killed. SIGPIPE is ignored while a job
// lives, so a reader that goes away can never end the program.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/RegularFile.h"
#include "lookup/print/Printer.h"

namespace print {

struct Destination {
    enum class Kind { Command, File };
    Kind kind = Kind::File;
    std::string name;                  // as the user sees it ("|lp -d office"); named in errors
    std::vector<std::string> command;  // Command: the words; none when only "|" was given
    std::filesystem::path file;        // File: the file or device
};

// The destination a value of QRX_PRINTER names; the empty value counts as unset.
Destination DestinationFor(std::string_view setting);
// The destination of the setting in force (the environment variable QRX_PRINTER).
Destination PrinterDestination();
// Whether an executable file `program` is in a folder of the PATH.
bool OnPath(std::string_view program);

// How long a destination may take nothing (a write waiting for room) or take to end after
// the report (the wait for the command's exit) before the job is given up.
inline constexpr std::chrono::milliseconds kPrinterTimeLimit{std::chrono::seconds(30)};
// The limit in force: QRX_PRINTER_TIMEOUT_MS when it holds a positive number of
// milliseconds, otherwise kPrinterTimeLimit.
std::chrono::milliseconds PrinterTimeLimit();

class PrintJob : public Printer {
public:
    explicit PrintJob(Destination destination,
                      std::chrono::milliseconds timeLimit = PrinterTimeLimit());
    // A job not finished (the report stopped on another error) is abandoned: a command is
    // killed, so that no half report is queued; what a file received stays.
    ~PrintJob() override;
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Ends the report: writes what is gathered, closes the destination and, for a command,
    // waits for it to end well. Nothing happens for a job of no line. Throws PrintError.
    void Finish();

protected:
    void PutLine(std::string_view line) override;

private:
    enum class State { Idle, Open, Finished, Failed };

    void Start();
    void StartCommand();
    void Flush();
    void WaitForRoom();
    void WaitForEnd();
    bool ChildEnded();  // reaps the command when it has ended
    std::string CommandName() const;
    std::string CommandOutputTail() const;
    std::string EndOfCommand() const;  // why an ended command failed, or "" when it did not
    [[noreturn]] void Fail(const std::string& reason);
    void Release() noexcept;  // kills a running command, closes everything

    Destination destination_;
    std::chrono::milliseconds timeLimit_;
    State state_ = State::Idle;
    std::string buffer_;
    std::size_t written_ = 0;  // bytes of the report written so far
    std::string failure_;
    base::UniqueFd out_;  // the file, or the write end of the command's input
    // The read end of the command's input, kept open: a command that ends early never makes
    // a write fail, and what it left unread can be counted.
    base::UniqueFd unread_;
    base::UniqueFd messages_;  // what the command wrote to its output and error output
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    bool pipeIgnored_ = false;
    struct sigaction oldPipe_ {};
};

}  // namespace print
