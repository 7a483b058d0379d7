/*
 * Checks what the console's failure report shows and with which status it ends the process.
 * RunReport connects a forked child to two pipes, writes the whole input, reads the screen to its
 * end and only then collects the exit status. The tests compare both for a line left open and for
 * input that has already ended.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "console/Console.h"

namespace {

struct Report {
    // Stays -1, which no exit status can be, if the pipes cannot be made.
    int exitStatus = -1;
    std::string screen;
};

// Runs the failure report in a child process (it ends the process) with `input` typed.
Report RunReport(const std::string& before, const std::string& input) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        close(in[1]);
        close(out[0]);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDERR_FILENO);  // the copy of the message for scripts
        console::Console c(in[0], out[1]);
        c.Write(before);
        console::FailureReport(c, "File not found");
    }
    close(in[0]);
    // The read loop ends only when no write end is left open, so the parent gives up its copy.
    close(out[1]);
    [[maybe_unused]] ssize_t written = write(in[1], input.data(), input.size());
    close(in[1]);
    Report report;
    char chunk[4096];
    ssize_t count;
    while ((count = read(out[0], chunk, sizeof chunk)) > 0) report.screen.append(chunk, count);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    report.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return report;
}

TEST(FailureReportTest, MessageOnItsOwnLineThenKeyThenStatusOne) {
    Report report = RunReport("Processing:   3 ", "x\n");
    // The text written before was left without a line end, and the report ends that line first.
    EXPECT_EQ(report.exitStatus, 1);
    EXPECT_EQ(report.screen,
              "Processing:   3 \nFile not found\nPress any key to return to system\n");
}

TEST(FailureReportTest, EndOfInputEndsTheWaitAtOnce) {
    Report report = RunReport("", "");
    EXPECT_EQ(report.exitStatus, 1);
    EXPECT_EQ(report.screen, "File not found\nPress any key to return to system\n");
}

}  // namespace
