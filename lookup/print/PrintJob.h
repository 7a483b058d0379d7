#pragma once
// The printer itself: where the setting QRX_PRINTER sends each report, one job per report.
//
// A setting starting with "|" is a command (split at blanks, run directly, no shell) that the
// report is piped to; any other setting is a file or device that the report is appended to.
// Unset or empty: "|lp" when lp is on the PATH and has a destination of its own (lpstat -d
// names one, or cannot tell), otherwise the file QRX.PRN in the current folder. A job starts with
// its first line, so a report of no line starts none (lp refuses empty input). Lines are gathered
// and written a buffer at a time.
//
// A file is opened without following a symbolic link: the setting may name a link only to
// a device or a FIFO. The default QRX.PRN must be a regular file of the user's own (in a
// folder others can write, a planted QRX.PRN could point anywhere or belong to anyone).
//
// Any failure (a command that cannot run, exits non-zero, is killed, ends without reading
// everything; a file that cannot be opened or written, a full disk; a destination that
// takes nothing for the no-progress limit, or is not done within the whole-job limit)
// throws PrintError naming the setting and ending with kChooseThePrinter, and the job is over: a
// command still running is killed with everything it started, so that no half report is queued. The
// same happens when the program is ended by SIGTERM, SIGHUP, SIGINT or SIGQUIT while a command
// runs. SIGPIPE is ignored while a job lives, so a reader that goes away can never end the program.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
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
    bool byDefault = false;            // File: QRX.PRN, named by no setting
};

// The end of every printer failure's message: how to send the reports elsewhere.
inline constexpr std::string_view kChooseThePrinter =
    " Set QRX_PRINTER to choose the printer (see man qrx).";

// The destination a value of QRX_PRINTER names; the empty value counts as unset.
Destination DestinationFor(std::string_view setting);
// The destination of the setting in force (the environment variable QRX_PRINTER).
Destination PrinterDestination();
// Whether an executable file `program` is in a folder of the PATH.
bool OnPath(std::string_view program);
// Whether lp has a destination when none is named: false only when `lpstat -d` says there is
// no default destination. When lpstat cannot run, fails or does not answer within the
// printer's no-progress limit, lp is left to decide (and to say what is wrong).
bool LpHasDefaultDestination();

// How long a destination may take nothing (a write waiting for room) or take to end after
// the report (the wait for the command's exit) before the job is given up.
inline constexpr std::chrono::milliseconds kPrinterTimeLimit{std::chrono::seconds(30)};
// How long a whole job may take, from its first line to the command's end, however
// steadily the destination takes the report (a printer taking a few bytes now and then).
inline constexpr std::chrono::milliseconds kPrinterJobLimit{std::chrono::minutes(10)};
// The limits in force: QRX_PRINTER_TIMEOUT_MS and QRX_PRINTER_JOB_TIMEOUT_MS when they hold
// a positive number of milliseconds, otherwise kPrinterTimeLimit and kPrinterJobLimit.
std::chrono::milliseconds PrinterTimeLimit();
std::chrono::milliseconds PrinterJobLimit();

struct PrinterLimits {
    std::chrono::milliseconds noProgress = PrinterTimeLimit();
    std::chrono::milliseconds wholeJob = PrinterJobLimit();
};

class PrintJob : public Printer {
public:
    explicit PrintJob(Destination destination, PrinterLimits limits = {});
    // A job not finished (the report stopped on another error) is abandoned: a command is
    // killed, so that no half report is queued; what a file received stays.
    ~PrintJob() override;
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Ends the report: writes what is gathered, closes the destination and, for a command,
    // waits for it to end well. Nothing happens for a job of no line. Throws PrintError.
    void Finish();

    // Called about every 10 ms while the job waits for its destination (room for more of
    // the report, or the command's end): the program can let go of what it holds and look
    // for the user's keys. When it returns true the job is stopped (see Stop).
    void WhileWaiting(std::function<bool()> hook) { whileWaiting_ = std::move(hook); }
    // Gives the job up as a failure does (a command is killed, so that no half report is
    // queued; what a file received stays) and throws PrintStopped.
    [[noreturn]] void Stop();

protected:
    void PutLine(std::string_view line) override;

private:
    enum class State { Idle, Open, Finished, Failed };

    void Start();
    void OpenFile();
    void StartCommand();
    void Flush();
    void WaitForRoom();
    void WaitForEnd();
    bool ChildEnded();  // reaps the command when it has ended
    std::string CommandName() const;
    std::string CommandOutputTail() const;
    std::string EndOfCommand() const;  // why an ended command failed, or "" when it did not
    void Waiting();                    // the hook, and the whole-job limit
    [[noreturn]] void Fail(const std::string& reason);
    void Release() noexcept;  // kills a running command, closes everything

    Destination destination_;
    PrinterLimits limits_;
    std::chrono::steady_clock::time_point started_{};  // the first line
    std::function<bool()> whileWaiting_;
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
    bool signalsWatched_ = false;  // SIGTERM and the like kill the command's session first
    bool pipeIgnored_ = false;
    struct sigaction oldPipe_ {};
};

}  // namespace print
