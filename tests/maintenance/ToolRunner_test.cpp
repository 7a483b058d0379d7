/*
 * Checks how an outside program is found, started and judged, using small shell scripts in a
 * temporary folder made current for each test. FindTool turns a name such as ISAMREPR.EXE into the
 * path of a file, or into nothing. RunTool takes such a path with one string of arguments, waits
 * for the end and returns an outcome that tells success and describes the exit. A program that
 * cannot be started is reported by an exception instead of an outcome.
 */
#include "maintenance/ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "maintenance/UtilityError.h"
#include "tests/support/Process.h"

namespace maintenance {
namespace {

namespace fs = std::filesystem;

class ToolTest : public ::testing::Test {
protected:
    void Script(const std::string& name, const std::string& body) {
        std::ofstream(dir.Path() / name) << "#!/bin/sh\n" << body << '\n';
        fs::permissions(dir.Path() / name, fs::perms::owner_all);
    }
    std::string Get(const std::string& name) {
        std::ifstream in(dir.Path() / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    testsupport::TempDir dir;
    // Declared after dir because it needs the path, and so destroyed first: the folder stops being
    // current before dir itself goes.
    testsupport::ScopedChdir chdir{dir.Path()};
};

TEST_F(ToolTest, FoundIgnoringCaseWithOrWithoutEnding) {
    struct Case {
        const char* file;
        bool found;
    };
    const Case cases[] = {
        {"ISAMREPR.EXE", true}, {"isamrepr.exe", true},  {"isamrepr", true},
        {"IsamRepr", true},     {"isamrepr.bin", false}, {"isampack", false},
    };
    // One file exists at a time, so a hit can only come from the name under test. The path found
    // must carry the name as spelled on disk, not as asked for.
    for (const Case& c : cases) {
        Script(c.file, "exit 0");
        const auto found = FindTool("ISAMREPR.EXE", {});
        EXPECT_EQ(found.has_value(), c.found) << c.file;
        if (found) {
            EXPECT_EQ(found->filename(), c.file);
        }
        fs::remove(dir.Path() / c.file);
    }
}

TEST_F(ToolTest, TheCurrentFolderFirstThenTheProgramFolderNeverThePath) {
    struct Case {
        const char* name;
        std::vector<std::string> programs;  // files made, relative to the current folder
        const char* found;                  // the one found, or "" for none
    };
    const Case cases[] = {
        {"current folder", {"isamrepr"}, "isamrepr"},
        {"program folder", {"installed/isamrepr"}, "installed/isamrepr"},
        {"both: the current folder wins", {"ISAMREPR.EXE", "installed/isamrepr"}, "ISAMREPR.EXE"},
        {"a folder of that name does not count",
         {"isamrepr/", "installed/isamrepr"},
         "installed/isamrepr"},
        {"another folder", {"bin/isamrepr"}, ""},
        {"a folder on the PATH", {"onpath/isamrepr"}, ""},
    };
    // The onpath folder really is on the PATH, so a lookup that used it would find isamrepr there
    // and fail the last case.
    testsupport::ScopedEnv path("PATH", (dir.Path() / "onpath").string() + ":/usr/bin:/bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because the cleanup at the end of the loop removes everything.
        for (const char* folder : {"installed", "bin", "onpath"}) fs::create_directory(folder);
        for (const std::string& program : c.programs) {
            if (program.back() == '/') {
                fs::create_directory(program);
            } else {
                Script(program, "exit 0");
            }
        }
        const auto found = FindTool("ISAMREPR.EXE", dir.Path() / "installed");
        if (*c.found == '\0') {
            EXPECT_EQ(found, std::nullopt);
        } else {
            ASSERT_TRUE(found.has_value());
            // Compares the files and not the spelling, since the path found may be relative.
            EXPECT_TRUE(fs::equivalent(*found, dir.Path() / c.found)) << *found;
        }
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry);
    }
}

TEST_F(ToolTest, RunsWithTheWordsAsArgumentsAndWaits) {
    // Words a shell would treat specially arrive as they are: no shell runs them.
    Script("isampack", "sleep 0.2; for a in \"$0\" \"$@\"; do echo \"$a\"; done > args.txt");
    EXPECT_TRUE(RunTool(*FindTool("ISAMPACK.EXE", {}), "QRX.DBZ  a;b $HOME").Succeeded());
    EXPECT_EQ(Get("args.txt"), "./isampack\nQRX.DBZ\na;b\n$HOME\n");
}

TEST_F(ToolTest, TellsHowTheProgramEnded) {
    struct Case {
        const char* script;
        bool succeeded;
        const char* described;
    };
    const Case cases[] = {
        {"exit 0", true, "exit status 0"},
        {"exit 3", false, "exit status 3"},
        {"kill -9 $$", false, "ended by signal 9"},
        {"kill -TERM $$", false, "ended by signal 15"},
    };
    // The same script file is overwritten for each case. Through $$ the shell sends the signal to
    // itself, which must be described as a signal and not as an exit status.
    for (const Case& c : cases) {
        Script("isamrepr", c.script);
        const ToolOutcome outcome = RunTool(dir.Path() / "isamrepr", "");
        EXPECT_EQ(outcome.Succeeded(), c.succeeded) << c.script;
        EXPECT_EQ(outcome.Describe(), c.described) << c.script;
    }
}

TEST_F(ToolTest, ProgramThatCannotStartIsIllegalFunctionCall) {
    std::ofstream(dir.Path() / "ISAMREPR.EXE") << "not a program\n";  // not executable
    // Caught by hand to compare the message too; FAIL covers the case where RunTool returns
    // normally.
    try {
        RunTool(dir.Path() / "ISAMREPR.EXE", "");
        FAIL() << "no error";
    } catch (const UtilityError& e) {
        EXPECT_STREQ(e.what(), "Illegal function call");
    }
}

}  // namespace
}  // namespace maintenance
