// The printer destination: QRX_PRINTER's rules, reports appended to a file or piped to a
// command as one job, and every way a destination can fail.

#include "lookup/print/PrintJob.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

#include "lookup/print/PrintError.h"
#include "tests/support/Process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testsupport::ScopedEnv;

// Binary mode hands back the bytes as they were written. A file that cannot be opened gives an
// empty string, so a comparison with the expected text fails without an exception.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Whether the process has ended (gone, or a zombie nobody reaped yet), waiting a little.
bool Ended(pid_t pid) {
    // A killed process does not vanish at once, so its state is looked at up to 200 times, 10 ms
    // apart, about two seconds in all, before it counts as still alive.
    for (int i = 0; i < 200; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pidText, name, state;
        // The stat file starts with the process id, the command name in parentheses and a
        // one-letter state. The split is at white space, so the third word is the state as long as
        // the name holds no space. A failed read means that the /proc entry is gone.
        if (!(stat >> pidText >> name >> state) || state == "Z" || state == "X") return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The message of the PrintError that `print` throws, or "" when it throws none. Every such
// message ends with a full stop and how to choose the printer; what comes before is returned.
template <typename F>
std::string ErrorOf(F&& print) {
    // Only PrintError is caught here. An exception of an unrelated type leaves this function and
    // fails the test by itself.
    try {
        print();
    } catch (const print::PrintError& e) {
        std::string message = e.what();
        const std::string end = "." + std::string(print::kChooseThePrinter);
        // A message without the ending fails the test here but does not stop it. The whole message
        // goes back, so the caller's comparison shows it as well.
        if (!message.ends_with(end)) {
            ADD_FAILURE() << "does not say how to choose the printer: " << message;
            return message;
        }
        // The full stop belongs to the removed ending, so expected messages in the tests are
        // written without one.
        return message.substr(0, message.size() - end.size());
    }
    return "";
}

std::string LotsOfLines() {  // well beyond a buffer and a pipe's capacity
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

// Hands over one line at a time without its line feed, since each Print makes a line of its own.
// The text must end with a line feed, as LotsOfLines does: the step past the end relies on find
// having found one.
void PrintLines(print::Printer& printer, std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        printer.Print(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
}

// Each test works in a temporary folder of its own, which is also the current folder, so relative
// names such as "QRX.PRN" land there. The fake printer command records what it was given in the
// same folder.
class PrintJobTest : public ::testing::Test {
protected:
    fs::path Dir() const { return dir_.Path(); }
    // The fake command leaves its records under these names: "args" for its arguments, "input" for
    // the report, "pid" and "child" for process ids.
    fs::path Recorded(const char* name) const { return Dir() / name; }
    print::Destination Command(const std::string& setting = "|fake-lp") {
        return print::DestinationFor(setting);
    }

    // Must stay the first member. The members below take their values from it while they are
    // built, and as members are destroyed in reverse order, the folder outlives them all.
    testsupport::TempDir dir_;
    testsupport::ScopedChdir chdir_{dir_.Path()};
    // The fake printer command is found on the PATH, as lp would be.
    ScopedEnv path_{"PATH", std::string(PRINT_TEST_DIR) + ":" + std::getenv("PATH")};
    ScopedEnv fakeDir_{"FAKE_LP_DIR", dir_.Path().string()};
};

// A leading "|" makes the setting a command, split into words at runs of spaces and tabs. Without
// it the whole text is one file name, so "lp -d office" is a file with spaces in its name. The
// name keeps the setting exactly as given, because error messages quote it.
TEST_F(PrintJobTest, SettingNamesACommandOrAFile) {
    struct Case {
        const char* setting;
        print::Destination::Kind kind;
        std::vector<std::string> command;
        fs::path file;
    };
    using Kind = print::Destination::Kind;
    // A bare "|" is accepted here as a command without words. The job reports it later, as the
    // "nothing after |" case of FailingCommandIsAnErrorNamingIt shows.
    const Case cases[] = {
        {"|lp -d office", Kind::Command, {"lp", "-d", "office"}, {}},
        {"|  lp   -d\toffice  ", Kind::Command, {"lp", "-d", "office"}, {}},
        {"|", Kind::Command, {}, {}},
        {"/dev/usb/lp0", Kind::File, {}, "/dev/usb/lp0"},
        {"reports/out.prn", Kind::File, {}, "reports/out.prn"},
        {"lp -d office", Kind::File, {}, "lp -d office"},
    };
    for (const Case& c : cases) {
        const print::Destination d = print::DestinationFor(c.setting);
        EXPECT_EQ(d.kind, c.kind) << c.setting;
        EXPECT_EQ(d.name, c.setting);
        EXPECT_EQ(d.command, c.command) << c.setting;
        EXPECT_EQ(d.file, c.file) << c.setting;
    }
}

TEST_F(PrintJobTest, UnsetOrEmptyMeansLpWhenInstalledOtherwiseQrxPrn) {
    fs::create_directory("bin");
    {
        // The PATH holds nothing but the empty bin folder, so an lp installed on the machine
        // cannot be found and the file must be chosen.
        ScopedEnv path("PATH", (Dir() / "bin").string());
        for (std::optional<std::string> setting :
             {std::optional<std::string>(), std::optional<std::string>("")}) {
            ScopedEnv printer("QRX_PRINTER", setting);
            const print::Destination d = print::PrinterDestination();
            EXPECT_EQ(d.kind, print::Destination::Kind::File);
            EXPECT_EQ(d.name, "QRX.PRN");
            EXPECT_EQ(d.file, "QRX.PRN");
        }
        // Written only after the loop above, since its presence changes the name chosen from
        // "QRX.PRN" to "qrx.prn". The temporary stream closes at the end of this statement, before
        // the next one looks for the file.
        std::ofstream("qrx.prn") << "earlier\n";  // an existing file of any case is used
        EXPECT_EQ(print::DestinationFor("").file, "qrx.prn");

        // A newly written file has no execute permission. The same file is tested before and after
        // it gets one, so the permission alone makes the difference.
        std::ofstream("bin/lp") << "#!/bin/sh\n";
        EXPECT_FALSE(print::OnPath("lp")) << "not executable";
        fs::permissions("bin/lp", fs::perms::owner_exec, fs::perm_options::add);
        EXPECT_TRUE(print::OnPath("lp"));
        // The file qrx.prn still exists at this point, so this also shows that an installed lp
        // goes before an existing file.
        const print::Destination d = print::DestinationFor("");
        EXPECT_EQ(d.name, "|lp");
        EXPECT_EQ(d.command, std::vector<std::string>{"lp"});
    }
    ScopedEnv printer("QRX_PRINTER", "|fake-lp -d office");
    EXPECT_EQ(print::PrinterDestination().name, "|fake-lp -d office");
}

// An empty second value stands for the default limit. Zero, a negative number, an empty text and a
// number with a unit all fall back to it: "250" gives 250 ms, but "2s" gives neither 2 ms nor 2
// seconds.
TEST_F(PrintJobTest, TimeLimitSettings) {
    const std::pair<std::optional<std::string>, std::optional<std::chrono::milliseconds>> cases[] =
        {
            {std::nullopt, std::nullopt}, {"250", 250ms},       {"0", std::nullopt},
            {"-5", std::nullopt},         {"2s", std::nullopt}, {"", std::nullopt},
        };
    for (const auto& [setting, limit] : cases) {
        ScopedEnv noProgress("QRX_PRINTER_TIMEOUT_MS", setting);
        // Unset, so that a value from the tester's own environment cannot leak in, and so that the
        // last check shows that one variable leaves the other limit alone. The second loop swaps
        // the two roles.
        ScopedEnv wholeJob("QRX_PRINTER_JOB_TIMEOUT_MS", std::nullopt);
        EXPECT_EQ(print::PrinterTimeLimit(), limit.value_or(print::kPrinterTimeLimit));
        EXPECT_EQ(print::PrinterJobLimit(), print::kPrinterJobLimit);
    }
    for (const auto& [setting, limit] : cases) {
        ScopedEnv noProgress("QRX_PRINTER_TIMEOUT_MS", std::nullopt);
        ScopedEnv wholeJob("QRX_PRINTER_JOB_TIMEOUT_MS", setting);
        EXPECT_EQ(print::PrinterJobLimit(), limit.value_or(print::kPrinterJobLimit));
        EXPECT_EQ(print::PrinterTimeLimit(), print::kPrinterTimeLimit);
    }
}

TEST_F(PrintJobTest, EachReportIsAppendedToTheFile) {
    std::ofstream("QRX.PRN") << "earlier report\n";
    for (const char* title : {"first", "second"}) {
        // A new job for each title opens the file again, so the second report shows that opening
        // keeps what the first one wrote.
        print::PrintJob job(print::DestinationFor("QRX.PRN"));
        job.Print(title);
        job.Print("tab\there\r");
        job.PrintFormFeed();
        job.Finish();
    }
    // The tab after the three characters of "tab" fills up to column 8 with five spaces, the
    // carriage return at the line's end is dropped, and the form feed stands on a line of its own.
    EXPECT_EQ(Read("QRX.PRN"),
              "earlier report\nfirst\ntab     here\n\f\nsecond\ntab     here\n\f\n");
}

TEST_F(PrintJobTest, ReportIsPipedToTheCommandAsOneJob) {
    // The report is larger than a pipe holds, so it arrives whole only if the job goes on writing
    // while the command reads.
    const std::string lots = LotsOfLines();
    print::PrintJob job(Command("|fake-lp -d office"));
    job.Print("Single Entry Report\r");
    PrintLines(job, lots);
    job.PrintFormFeed();
    job.Finish();
    // The fake command writes one argument per line, which shows that "-d" and "office" arrived as
    // two words.
    EXPECT_EQ(Read(Recorded("args")), "-d\noffice\n");
    EXPECT_EQ(Read(Recorded("input")), "Single Entry Report\n" + lots + "\f\n");
}

// The destination is not touched until a line is printed. Two of these settings could never be
// printed to, yet Finish reports nothing for them, and the other two leave neither a file nor a
// trace of the command.
TEST_F(PrintJobTest, NoLineStartsNoJob) {
    for (const char* setting : {"|fake-lp", "out.prn", "|no-such-printer-command", "missing/x"}) {
        print::PrintJob job(print::DestinationFor(setting));
        EXPECT_NO_THROW(job.Finish()) << setting;
    }
    EXPECT_FALSE(fs::exists("out.prn"));
    EXPECT_FALSE(fs::exists(Recorded("args"))) << "the command was run";
}

TEST_F(PrintJobTest, FailingCommandIsAnErrorNamingIt) {
    struct Case {
        const char* name;
        const char* setting;
        const char* mode;
        bool lots;  // more than the command's input can hold
        std::string message;
        // The default value lets the cases that do not hang leave this out.
        bool hangs = false;  // the short no-progress limit ends it
    };
    const std::string prefix = "Could not print to \"|fake-lp -d x\": ";
    const Case cases[] = {
        {"missing", "|no-such-printer-command -d x", "", false,
         "Could not print to \"|no-such-printer-command -d x\": cannot run "
         "no-such-printer-command: No such file or directory"},
        {"nothing after |", "|  ", "", false,
         "Could not print to \"|  \": no command follows the \"|\""},
        {"exits non-zero", "|fake-lp -d x", "fail", false,
         prefix + "fake-lp exited with status 3: fake-lp: the printer is out of paper"},
        {"killed", "|fake-lp -d x", "killed", false,
         prefix + "fake-lp was killed by signal 9 (Killed)"},
        {"exits without reading", "|fake-lp -d x", "noread", false,
         prefix + "fake-lp ended without reading the report"},
        {"exits without reading a long report", "|fake-lp -d x", "noread", true,
         prefix + "fake-lp ended without reading the report"},
        {"reads a part", "|fake-lp -d x", "partial", false,
         prefix + "fake-lp ended without reading all of the report"},
        {"never reads", "|fake-lp -d x", "hang", true,
         prefix + "fake-lp read nothing for 300 ms and was given up", true},
        {"never ends", "|fake-lp -d x", "hang", false,
         prefix + "fake-lp did not end within 300 ms after the report and was stopped", true},
        // Steady progress never trips the no-progress limit; the whole-job limit ends it.
        {"reads slowly", "|fake-lp -d x", "slow", true,
         prefix + "fake-lp was not done with the report within 300 ms and was given up"},
    };
    const std::string lots = LotsOfLines();
    for (const Case& c : cases) {
        // Records of the case before must go, or the checks below would look at the process ids of
        // an earlier command.
        for (const char* file : {"child", "pid", "input"}) fs::remove(Recorded(file));
        ScopedEnv mode("FAKE_LP_MODE", c.mode);
        // Only one limit is short in each case, so the message proves which one ended the job. The
        // hanging cases get 300 ms without progress. The others get 300 ms for the whole job,
        // which only the slow reader is meant to use up.
        const print::PrinterLimits limits =
            c.hangs ? print::PrinterLimits{300ms, print::kPrinterJobLimit}
                    : print::PrinterLimits{print::kPrinterTimeLimit, 300ms};
        print::PrintJob job(print::DestinationFor(c.setting), limits);
        // The failure may show at a Print or only at Finish, depending on when the command ends or
        // the pipe fills, so both run inside one call.
        const std::string message = ErrorOf([&] {
            job.Print("one line");
            job.Print("and another");
            if (c.lots) PrintLines(job, lots);
            job.Finish();
        });
        EXPECT_EQ(message, c.message) << c.name;
        // The job is over: it takes no more lines and reports the same failure.
        EXPECT_EQ(ErrorOf([&] { job.Print("more"); }), c.message) << c.name;
        // These records are looked for first because a command that could not be run leaves none,
        // and stoi would throw on an empty text.
        if (fs::exists(Recorded("child"))) {
            EXPECT_TRUE(Ended(std::stoi(Read(Recorded("child"))))) << c.name << ": its child lives";
        }
        if (fs::exists(Recorded("pid"))) {
            EXPECT_TRUE(Ended(std::stoi(Read(Recorded("pid"))))) << c.name << ": it lives";
        }
        // Of the modes in the table only "slow" starts with an "s". An empty mode gives the
        // terminating zero here, so reading the first character is valid for every case.
        EXPECT_FALSE(*c.mode == 's' && fs::exists(Recorded("input"))) << "a half report queued";
    }
}

// The hook runs while the job waits, first for room (a long report the command does not
// read), then for the command's end; when it asks to stop, the command and all it started
// are killed and nothing is queued.
TEST_F(PrintJobTest, WaitingJobCanBeStopped) {
    const std::string lots = LotsOfLines();
    // The long report fills the pipe, so the job waits inside PrintLines. The single line fits, so
    // the job waits inside Finish.
    for (const bool longReport : {true, false}) {
        SCOPED_TRACE(longReport ? "waiting for room" : "waiting for the end");
        for (const char* file : {"child", "pid", "input", "go"}) fs::remove(Recorded(file));
        ScopedEnv mode("FAKE_LP_MODE", "wait");
        print::PrintJob job(Command());
        int calls = 0;  // the command has started once it wrote its process id
        // Returning true asks the job to stop. The first call returns false whatever has happened,
        // which shows that the job goes on waiting after a refusal. From the second call on, the
        // process id file decides, so the test has a process to check afterwards.
        job.WhileWaiting([&] { return ++calls > 1 && fs::exists(Recorded("pid")); });
        EXPECT_THROW(
            {
                job.Print("a report stopped by its user");
                if (longReport) PrintLines(job, lots);
                job.Finish();
            },
            print::PrintStopped);
        // Ends the test here when there is no process id, since stoi in the next line would throw
        // on an empty text.
        ASSERT_TRUE(fs::exists(Recorded("pid")));
        EXPECT_TRUE(Ended(std::stoi(Read(Recorded("pid")))));
        std::ofstream(Recorded("go")).flush();  // too late: nobody takes the report
        EXPECT_FALSE(fs::exists(Recorded("input")));
        EXPECT_THROW(job.Print("more"), print::PrintError);
    }
}

// The job goes out of scope without Finish, as it would when an exception passes through its
// owner. Its destructor alone must end the command and the process that the command started.
TEST_F(PrintJobTest, AbandonedJobStopsTheCommand) {
    ScopedEnv mode("FAKE_LP_MODE", "hang");
    {
        print::PrintJob job(Command());
        job.Print("a report stopped by another error");
        // Waits up to five seconds, 500 times 10 ms, until the command has started its child.
        // Dropping the job earlier would leave no child to check.
        for (int i = 0; i < 500 && !fs::exists(Recorded("child")); ++i) {
            std::this_thread::sleep_for(10ms);
        }
    }
    ASSERT_TRUE(fs::exists(Recorded("child")));
    EXPECT_TRUE(Ended(std::stoi(Read(Recorded("pid")))));
    EXPECT_TRUE(Ended(std::stoi(Read(Recorded("child")))));
}

TEST_F(PrintJobTest, UnwritableFileIsAnErrorNamingIt) {
    fs::create_directory("folder");
    // Opening a FIFO for writing normally blocks until somebody reads from it. Nobody does here,
    // so the job has to report that instead of waiting.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    // The reasons arise at different moments. A missing folder fails at the opening, while
    // /dev/full can be opened and refuses only the writing, so the loop runs both Print and Finish
    // before it compares the message.
    const std::pair<const char*, std::string> cases[] = {
        {"folder", "Is a directory"},
        {"missing/QRX.PRN", "No such file or directory"},
        {"/dev/full", "No space left on device"},
        {"fifo", "nothing reads from it"},
    };
    for (const auto& [setting, reason] : cases) {
        print::PrintJob job(print::DestinationFor(setting));
        EXPECT_EQ(ErrorOf([&] {
                      job.Print("line");
                      job.Finish();
                  }),
                  "Could not print to \"" + std::string(setting) + "\": " + reason);
    }
}

// The file a setting names is never reached through a link, unless the link leads to a
// device or a FIFO; the default QRX.PRN must be a regular file of the user's own.
TEST_F(PrintJobTest, FilesAreNotFollowedThroughLinks) {
    // The target of the links. Its text must be the same after every case, and the file "new", the
    // target of the dangling links, must never appear.
    std::ofstream("victim") << "secret\n";
    fs::create_directory("folder");
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    // Only root may give a file to another user, so the case that needs this is skipped for
    // everybody else.
    const bool root = geteuid() == 0;
    struct Case {
        const char* name;
        std::function<void()> make;  // makes QRX.PRN, or the file the setting names
        const char* setting;         // nullptr: the default QRX.PRN
        std::string message;         // "" when the report is printed
    };
    const std::string qrxPrn = "Could not print to \"QRX.PRN\": it is ";
    const Case cases[] = {
        {"default: a link to another file", [] { fs::create_symlink("victim", "QRX.PRN"); },
         nullptr, qrxPrn + "a symbolic link, not a regular file of your own"},
        {"default: a link to a missing file", [] { fs::create_symlink("new", "QRX.PRN"); }, nullptr,
         qrxPrn + "a symbolic link, not a regular file of your own"},
        {"default: a folder", [] { fs::create_directory("QRX.PRN"); }, nullptr,
         qrxPrn + "a folder, not a regular file of your own"},
        {"default: a FIFO", [] { mkfifo("QRX.PRN", 0600); }, nullptr,
         qrxPrn + "a FIFO, not a regular file of your own"},
        {"default: another user's file",
         [] {
             std::ofstream("QRX.PRN") << "theirs\n";
             // A failed chown is only printed. The file then still belongs to the tester, the
             // report is printed, and the comparison of messages fails.
             if (chown("QRX.PRN", 65534, 65534) != 0) std::perror("chown");
         },
         nullptr, qrxPrn + "another user's file, not a regular file of your own"},
        {"default: a file of one's own", [] { std::ofstream("QRX.PRN") << "mine\n"; }, nullptr, ""},
        {"named: a link to a file", [] { fs::create_symlink("victim", "QRX.PRN"); }, "QRX.PRN",
         "Could not print to \"QRX.PRN\": it is a symbolic link; only a link to a device or a "
         "FIFO is followed"},
        {"named: a link to a missing file", [] { fs::create_symlink("new", "QRX.PRN"); }, "QRX.PRN",
         "Could not print to \"QRX.PRN\": No such file or directory"},
        {"named: a link to a device", [] { fs::create_symlink("/dev/null", "QRX.PRN"); }, "QRX.PRN",
         ""},
        {"named: a file", [] { std::ofstream("QRX.PRN") << "mine\n"; }, "QRX.PRN", ""},
    };
    // This folder does not exist, so no lp is found and an empty setting leads to QRX.PRN.
    ScopedEnv path("PATH", (Dir() / "no-lp-here").string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "default: another user's file" && !root) {
            std::cout << "skipped \"" << c.name << "\": making another user's file needs root\n";
            continue;
        }
        // Takes away whatever the case before made, a folder included. For a symbolic link it
        // removes the link and not its target, so "victim" stays for the next case.
        fs::remove_all("QRX.PRN");
        // Must come before DestinationFor, which looks for an existing file when the setting is
        // empty.
        c.make();
        print::PrintJob job(c.setting ? print::DestinationFor(c.setting)
                                      : print::DestinationFor(""));
        EXPECT_EQ(ErrorOf([&] {
                      job.Print("A;touch ~/owned;#");
                      job.Finish();
                  }),
                  c.message);
        EXPECT_EQ(Read("victim"), "secret\n");
        EXPECT_FALSE(fs::exists("new"));
    }
}

// A reader that goes away must not end the program by SIGPIPE.
TEST_F(PrintJobTest, ReaderGoingAwayIsAnError) {
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    // With O_NONBLOCK the reading end opens at once although nobody writes yet. The job then finds
    // a reader when it opens the FIFO, so its first Print succeeds.
    const int reader = open("fifo", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    struct sigaction old {};
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &byDefault, &old);  // as in qrx, where nothing ignores it
    print::PrintJob job(print::DestinationFor("fifo"));
    job.Print("first line");
    // Closed between Print and Finish, so the reader is lost in the middle of a job and not before
    // it.
    close(reader);
    EXPECT_EQ(ErrorOf([&] { job.Finish(); }),
              "Could not print to \"fifo\": nothing reads from it any more");
    struct sigaction after {};
    // Puts back the handling saved above and fetches the one in force until now. Had the job left
    // SIGPIPE ignored, this would be SIG_IGN.
    sigaction(SIGPIPE, &old, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL) << "the job gives SIGPIPE back";
}

}  // namespace
