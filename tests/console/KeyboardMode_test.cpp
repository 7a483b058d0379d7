// The console on a real terminal (a pseudo-terminal): keys without echo, and the
// terminal's own settings back on every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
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
    // Types the keys and waits until the line discipline has passed them all to the
    // console's side (a whole line, in line mode), so the console finds them when it looks.
    void Type(const std::string& keys) {
        int before = 0;
        ASSERT_EQ(ioctl(slave_, FIONREAD, &before), 0);
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        const auto limit = std::chrono::steady_clock::now() + kBrokenTerminal;
        for (int ready = 0; ready < before + static_cast<int>(keys.size());) {
            ASSERT_LT(std::chrono::steady_clock::now(), limit)
                << "the terminal kept the keys (in line mode it passes on whole lines only)";
            // Nothing there yet: wait until something is; part of it: the rest is on its way.
            pollfd readable{slave_, POLLIN, 0};
            poll(&readable, ready == 0 ? 1 : 0, ready == 0 ? 100 : 1);
            ASSERT_EQ(ioctl(slave_, FIONREAD, &ready), 0);
        }
    }
    // What the terminal showed: the console writes elsewhere, so this is only echo. A mark
    // written on the console's side comes out after every echo of what was typed before.
    std::string Echoed() {
        const std::string mark = "<mark>";
        EXPECT_EQ(write(slave_, mark.data(), mark.size()), static_cast<ssize_t>(mark.size()));
        std::string all;
        pollfd readable{master_, POLLIN, 0};
        while (all.find(mark) == std::string::npos && poll(&readable, 1, kBrokenTerminalMs) > 0) {
            char chunk[256];
            const ssize_t count = read(master_, chunk, sizeof chunk);
            if (count > 0) all.append(chunk, count);
        }
        EXPECT_NE(all.find(mark), std::string::npos) << all;
        return all.substr(0, all.find(mark));
    }
    // How long a terminal that never passes the bytes on is waited for: not a timing.
    static constexpr std::chrono::seconds kBrokenTerminal{10};
    static constexpr int kBrokenTerminalMs = 10000;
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
    EXPECT_FALSE(c.PollKey());  // key mode: every byte is passed on as typed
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
    EXPECT_FALSE(c.PollKey());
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
