// The console over pipes: the way the programs run when driven by a script.
#include "console/Console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// A console whose keyboard is a pipe the test writes into and whose screen is a pipe the
// test reads from.
class PipeConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe(in_), 0);
        ASSERT_EQ(pipe(out_), 0);
        // Screen() reads until nothing is left while the test still holds the write end open; a
        // blocking read would wait there forever.
        fcntl(out_[0], F_SETFL, O_NONBLOCK);
    }
    void TearDown() override {
        // An end that a test has closed itself is set to -1, so that it is not closed a second
        // time here.
        for (int fd : {in_[0], in_[1], out_[0], out_[1]})
            if (fd >= 0) close(fd);
    }
    // Writes `text` as the whole input and ends it.
    void Type(const std::string& text) {
        ASSERT_EQ(write(in_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        // Closing the write end is what gives the console its end of input after the last byte, so
        // a test can type only once.
        close(in_[1]);
        in_[1] = -1;
    }
    // Returns what has reached the pipe so far. The console has to be flushed first, by Flush or
    // by the end of its scope.
    std::string Screen() {
        std::string all;
        char chunk[4096];
        ssize_t count;
        while ((count = read(out_[0], chunk, sizeof chunk)) > 0) all.append(chunk, count);
        return all;
    }
    int in_[2] = {-1, -1};
    int out_[2] = {-1, -1};
};

TEST_F(PipeConsoleTest, WritesClearLocateAndLines) {
    {
        // Output::Screen asks for cursor sequences although the output is a pipe; without it the
        // console writes plain lines to a pipe.
        console::Console c(in_[0], out_[1], console::Console::Output::Screen);
        c.Clear();
        c.Locate(5, 5);
        c.Write("Processing:  ");
        c.WriteLine(" 7 ");
        c.Locate(30, 99);  // kept on the 25 by 80 screen
    }                      // the destructor flushes
    EXPECT_EQ(Screen(), "\x1b[H\x1b[2J\x1b[5;5HProcessing:   7 \n\x1b[25;80H");
}

// A file or pipe gets plain lines: the rows in the order they are written, no cursor
// sequence.
TEST_F(PipeConsoleTest, PlainLinesForAFileOrPipe) {
    // `write` drives the console, `typed` is the whole input, and `lines` is what the output pipe
    // must hold once the console is gone.
    struct Case {
        const char* name;
        std::function<void(console::Console&)> write;
        const char* typed;
        std::string lines;
    };
    const Case cases[] = {
        {"the column is the indentation",
         [](console::Console& c) {
             c.Clear();
             c.WriteLine("Title");
             c.WriteLine("");
             // Column 5 becomes four blanks of indentation. The row number adds no empty lines;
             // the one in the output comes from WriteLine("").
             c.Locate(3, 5);
             c.WriteLine("Importing:  QRX1.DAT");
         },
         "", "Title\n\n    Importing:  QRX1.DAT\n"},
        {"rows in the order written",
         [](console::Console& c) {
             c.Locate(20, 1);
             c.WriteLine("hint");
             c.Locate(2, 1);
             c.WriteLine("menu");
         },
         "", "hint\nmenu\n"},
        {"a row of blanks alone was an erasure",
         [](console::Console& c) {
             c.Locate(23, 1);
             // Blanks alone leave no line behind, not even an empty one.
             c.Write(std::string(30, ' '));
             c.Locate(5, 5);
             c.WriteLine("next");
         },
         "", "    next\n"},
        {"the same row written anew",
         [](console::Console& c) {
             c.Locate(24, 1);
             c.Write(std::string(60, ' '));
             c.Locate(24, 1);
             c.Write("Repair Complete . . .");
             c.Locate(24, 5);
             // Writing at column 5 keeps "Repa" and drops everything to its right, so the row
             // reads "Repaired" and not "Repairedomplete . . .". The 8 characters and 21 blanks
             // then bring "end" to column 30.
             c.Write("ired");
             c.Locate(24, 30);
             c.Write("end");
         },
         "", "Repaired" + std::string(21, ' ') + "end\n"},
        {"a row left without a line end is ended",
         [](console::Console& c) {
             c.Locate(24, 1);
             c.Write("kept");
             // Clear ends the row still open; the row "last" gets its line end when the console is
             // destroyed.
             c.Clear();
             c.Write("last");
         },
         "", "kept\nlast\n"},
        {"the prompt, then the answer on its line",
         [](console::Console& c) {
             c.Locate(23, 1);
             // The comma in "a,b" makes LineInput ask again, prompt included. A pipe shows nothing
             // of what is typed, so the console writes the answers out itself.
             c.LineInput("Quit?  ");
             c.Locate(23, 1);
             c.Write(std::string(30, ' '));
         },
         "a,b\nn\n", "Quit?  a,b\nRedo from start\nQuit?  n\n"},
        {"a wait and the failure report",
         [](console::Console& c) {
             c.Write("Processing:   3 ");
             c.EndLine();
             c.Locate(5, 5);
             // No text stands on this row yet, so no line is added, but the column goes back to 1:
             // "Press any key" comes out without indentation.
             c.EndLine();
             c.Write("Press any key");
             c.WaitForKey();
             c.WriteLine("");
         },
         "x\n", "Processing:   3 \nPress any key\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has pipes of its own, because its output pipe is closed to let the reading
        // end.
        int in[2], out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        const std::size_t typed = std::strlen(c.typed);
        ASSERT_EQ(write(in[1], c.typed, typed), static_cast<ssize_t>(typed));
        close(in[1]);
        {
            // The inner scope destroys the console, and so writes out its last row, before the
            // output pipe is closed.
            console::Console console(in[0], out[1]);
            EXPECT_FALSE(console.IsScreen());
            c.write(console);
        }
        // While this process holds a write end open, the blocking read below would not see the end
        // of the output.
        close(out[1]);
        std::string lines;
        char chunk[4096];
        for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) lines.append(chunk, n);
        close(in[0]);
        close(out[0]);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(PipeConsoleTest, LineInputRedoesUntilAcceptable) {
    // The comma gets the first line refused. The second is returned without the blanks around it,
    // but echoed with them.
    Type("YES,NO\n  YES  \n");
    console::Console c(in_[0], out_[1]);
    EXPECT_EQ(c.LineInput("Answer "), "YES");
    c.Flush();
    EXPECT_EQ(Screen(), "Answer YES,NO\nRedo from start\nAnswer   YES  \n");
}

TEST_F(PipeConsoleTest, LineInputTakesCrLfLines) {
    Type("YES\r\nno\r\n");
    console::Console c(in_[0], out_[1]);
    EXPECT_EQ(c.LineInput(""), "YES");
    // The carriage return belongs to the line end and is not part of the answer.
    EXPECT_EQ(c.LineInput(""), "no");
}

TEST_F(PipeConsoleTest, EndOfInputIsEmptyAnswer) {
    Type("last line without end");
    console::Console c(in_[0], out_[1]);
    // Text before the end of input counts as a line. After it each call returns an empty answer at
    // once, without asking again.
    EXPECT_EQ(c.LineInput("? "), "last line without end");
    EXPECT_EQ(c.LineInput("? "), "");
    EXPECT_EQ(c.LineInput("? "), "");
}

TEST_F(PipeConsoleTest, NoKeyIsEverWaitingAndWaitTakesOneLine) {
    Type("first\nsecond\n");
    console::Console c(in_[0], out_[1]);
    // A line lies ready in the pipe, yet PollKey reports no key and takes nothing from it.
    EXPECT_FALSE(c.PollKey());
    c.WaitForKey();  // takes "first"
    EXPECT_EQ(c.LineInput(""), "second");
    c.WaitForKey();  // end of input: returns at once
    EXPECT_FALSE(c.PollKey());
}

TEST_F(PipeConsoleTest, TypedControlCharactersAreNotEchoed) {
    Type("\x1b[2JYES\n");
    console::Console c(in_[0], out_[1]);
    c.LineInput("");
    c.Flush();
    EXPECT_EQ(Screen(), "?[2JYES\n");
}

TEST_F(PipeConsoleTest, AScreenThatIsGoneDoesNotEndTheProgram) {
    close(out_[0]);  // the reader of the screen has ended
    out_[0] = -1;
    // The console writes in a child process, so that a death by SIGPIPE shows in the child's
    // status and does not end the test program.
    pid_t child = fork();
    if (child == 0) {
        // With the default action a write to the broken pipe would kill the child unless the
        // console itself prevents it; an ignored signal could have been inherited.
        signal(SIGPIPE, SIG_DFL);
        {
            console::Console c(in_[0], out_[1]);
            c.WriteLine("Processing:   1 ");
            c.Flush();
            // Output after the failed flush, and the flush in the destructor, must pass as
            // quietly.
            c.WriteLine("Processing:   2 ");
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(PipeConsoleTest, EndLineOnlyWhenInsideALine) {
    {
        console::Console c(in_[0], out_[1], console::Console::Output::Screen);
        c.EndLine();
        c.Write("text");
        c.EndLine();
        c.EndLine();
        c.Locate(3, 1);
        c.EndLine();
        c.Locate(3, 4);
        c.EndLine();
    }
    // EndLine writes a line end only away from column 1: after "text" and after Locate(3, 4), but
    // not at the start, not twice in a row and not after Locate(3, 1).
    EXPECT_EQ(Screen(), "text\n\x1b[3;1H\x1b[3;4H\n");
}

}  // namespace
