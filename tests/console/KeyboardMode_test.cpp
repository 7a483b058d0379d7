// The console on a real terminal (a pseudo-terminal): keys without echo, and the
// terminal's own settings back on every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "console/Console.h"

namespace {

class TerminalConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(tcgetattr(slave_, &original_), 0);
        fcntl(master_, F_SETFL, O_NONBLOCK);
        devNull_ = open("/dev/null", O_WRONLY);
    }
    void TearDown() override {
        close(master_);
        close(slave_);
        close(devNull_);
    }
    void Type(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        tcdrain(master_);
        usleep(20000);  // let the line discipline take the bytes before the console looks
    }
    // What the terminal showed: the console writes elsewhere, so this is only echo.
    std::string Echoed() {
        std::string all;
        char chunk[256];
        ssize_t count;
        while ((count = read(master_, chunk, sizeof chunk)) > 0) all.append(chunk, count);
        return all;
    }
    bool SettingsAreOriginal() {
        struct termios now;
        tcgetattr(slave_, &now);
        return now.c_lflag == original_.c_lflag && now.c_cc[VMIN] == original_.c_cc[VMIN];
    }
    int master_ = -1, slave_ = -1, devNull_ = -1;
    struct termios original_;
};

TEST_F(TerminalConsoleTest, PollTakesOneKeyWithoutEcho) {
    {
        console::Console c(slave_, devNull_);
        EXPECT_FALSE(c.PollKey());
        Type("y");
        EXPECT_TRUE(c.PollKey());
        EXPECT_FALSE(c.PollKey());
        struct termios during;
        tcgetattr(slave_, &during);
        EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);
        EXPECT_NE(during.c_lflag & ISIG, 0u);  // Ctrl+C still ends the program
    }
    EXPECT_EQ(Echoed(), "");
    EXPECT_TRUE(SettingsAreOriginal());
}

TEST_F(TerminalConsoleTest, AKeyIsTakenWhole) {
    console::Console c(slave_, devNull_);
    Type("\x1b[15~\xc3\xa9q");  // F5, then a UTF-8 letter, then q
    EXPECT_TRUE(c.PollKey());
    EXPECT_TRUE(c.PollKey());
    EXPECT_TRUE(c.PollKey());
    EXPECT_FALSE(c.PollKey());
}

TEST_F(TerminalConsoleTest, LineInputIsEchoedByTheTerminal) {
    console::Console c(slave_, devNull_);
    Type(" yes \n");
    EXPECT_EQ(c.LineInput("Quit?  "), "yes");
    EXPECT_EQ(Echoed(), " yes \r\n");
}

TEST_F(TerminalConsoleTest, LineInputLeavesKeyMode) {
    console::Console c(slave_, devNull_);
    Type("y");
    ASSERT_TRUE(c.PollKey());
    Type("n\n");  // typed while keys are not echoed
    EXPECT_EQ(c.LineInput("Quit?  "), "n");
    EXPECT_TRUE(SettingsAreOriginal());
}

TEST_F(TerminalConsoleTest, SettingsComeBackWhenASignalEndsTheProgram) {
    for (int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        pid_t child = fork();
        if (child == 0) {
            const struct rlimit noCore {};
            setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT would leave a core file
            console::Console c(slave_, devNull_);
            c.PollKey();
            raise(signalNumber);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << signalNumber;
        EXPECT_TRUE(SettingsAreOriginal()) << signalNumber;
    }
}

TEST_F(TerminalConsoleTest, SettingsComeBackAtExit) {
    pid_t child = fork();
    if (child == 0) {
        static console::Console* leaked = new console::Console(slave_, devNull_);
        leaked->PollKey();
        std::exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_TRUE(SettingsAreOriginal());
}

}  // namespace
