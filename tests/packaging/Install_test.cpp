// The installation as a user makes and uses it: `cmake --install` into a fresh prefix, then
// every program run from there in a folder of the user's own, with nothing of the build
// folder in reach (the programs find what they need beside their own folder).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/lookup/Fixture.h"
#include "tests/packaging/InstalledFiles.h"
#include "tests/support/Process.h"
#include "tests/support/Tmux.h"

namespace packagingtest {
namespace {

namespace fs = std::filesystem;
using testsupport::RunProcess;

class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        const auto r =
            RunProcess(CMAKE_PROGRAM, {"--install", BUILD_DIR, "--prefix", prefix_.Path().string()},
                       prefix_.Path());
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        fs::create_directory(Zip());
    }
    fs::path Prefix() const { return prefix_.Path(); }
    fs::path Bin(std::string_view program) const { return Prefix() / "bin" / program; }
    // The user's own folder, outside the prefix.
    fs::path Zip() const { return home_.Path() / "zip"; }

    // What a user does in Zip() to set it up: the installed data files, then qrxgen.
    void MakeDatabase() {
        for (int n = 1; n <= 9; ++n) {
            const std::string name = "QRX" + std::to_string(n) + ".DAT";
            fs::copy_file(Prefix() / "share/qrx" / name, Zip() / name);
        }
        const auto r = RunProcess(Bin("qrxgen"), {}, Zip(), "YES\n", std::chrono::seconds(60));
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        ASSERT_TRUE(fs::exists(Zip() / "QRX.DBZ"));
    }

private:
    testsupport::TempDir prefix_, home_;
};

TEST_F(Installed, EveryFileInItsPlace) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(Prefix())) {
        if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), Prefix()).string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, std::vector<std::string>(InstalledFiles.begin(), InstalledFiles.end()));
    for (std::string_view program : Programs) {
        EXPECT_NE(fs::status(Bin(program)).permissions() & fs::perms::others_exec, fs::perms::none)
            << program;
    }
}

TEST_F(Installed, EveryProgramAnswersWithItsVersion) {
    for (std::string_view program : Programs) {
        const auto r = RunProcess(Bin(program), {"--version"}, Zip());
        EXPECT_EQ(r.exitStatus, 0) << program;
        EXPECT_EQ(r.out, std::string(program) + " " QRX_VERSION "\n");
    }
}

// qrx started in an empty folder names the database it looked for and, on stderr, the
// commands that make it there; run as given, they make it, and qrx then starts on it.
TEST_F(Installed, AFirstRunSaysHowToMakeTheDatabaseAndThatWorks) {
    {
        testsupport::TmuxSession tmux("env PS1='$ ' sh -i", Zip(), 80, 25);
        tmux.SendText(Bin("qrx").string() + " 2>hint.txt; echo status=$?");
        tmux.SendKeys({"Enter"});
        ASSERT_TRUE(tmux.WaitFor("QRX.DBZ\nstatus=1")) << tmux.ScreenText();
    }
    const std::string hint = lookuptest::ReadFile(Zip() / "hint.txt");
    EXPECT_EQ(hint, "To make the zip code database here, run: cp " + Prefix().string() +
                        "/share/qrx/QRX?.DAT . && " + Bin("qrxgen").string() + "\n");
    const std::string run = "run: ";
    const std::string commands = hint.substr(hint.find(run) + run.size());
    const auto made =
        RunProcess("/bin/sh", {"-c", commands}, Zip(), "YES\n", std::chrono::seconds(60));
    ASSERT_EQ(made.exitStatus, 0) << made.out << made.err;

    testsupport::TmuxSession tmux(Bin("qrx").string(), Zip(), 80, 25);
    ASSERT_TRUE(tmux.WaitFor("City/Place:")) << tmux.ScreenText();
    EXPECT_TRUE(tmux.WaitFor("City ")) << tmux.ScreenText();  // the index label
    tmux.SendKeys({"M-q"});
    ASSERT_TRUE(tmux.WaitFor("Quit?")) << tmux.ScreenText();
    tmux.SendKeys({"y"});
    ASSERT_TRUE(tmux.WaitExit()) << tmux.ScreenText();
    EXPECT_EQ(tmux.ExitStatus(), 0);
    for (const char* made : {"QRX.DBZ", "Tax.Dbz", "MEMO.Dbz", "QRX.LBL"})
        EXPECT_TRUE(fs::exists(Zip() / made)) << made;
}

// With no copy of isamrepr and isampack in the folder, qrxutl runs the installed ones.
TEST_F(Installed, QrxutlRepairsAndPacksWithTheInstalledPrograms) {
    MakeDatabase();
    {
        testsupport::ScopedChdir in(Zip());
        lookuptest::AddExtra("TAX.DBZ", "49085", "6%", "Saint Joseph");
    }
    const auto r = RunProcess(Bin("qrxutl"), {}, Zip(), "3\n\n4\n\n\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string out = testsupport::StripEscapes(r.out);
    EXPECT_NE(out.find("QRX.DBZ is sound"), std::string::npos) << out;
    EXPECT_NE(out.find("TAX.DBZ is sound"), std::string::npos) << out;
    EXPECT_NE(out.find("Repair Complete . . ."), std::string::npos) << out;
    EXPECT_NE(out.find("Packed QRX.DBZ"), std::string::npos) << out;
    EXPECT_NE(out.find("Packing Complete . . ."), std::string::npos) << out;
    EXPECT_EQ(out.find("can not be located"), std::string::npos) << out;
}

// The shell sorts and searches the columns only with the programs' text comparison.
TEST_F(Installed, TheSqliteShellLoadsTheInstalledTextComparison) {
    MakeDatabase();
    const std::string query = "SELECT count(*) FROM QRXInfo WHERE City = 'boston' AND State = 'ma'";
    const auto with = RunProcess(
        SQLITE3_SHELL,
        {"-cmd", ".load " + (Prefix() / "lib/qrx/libqrxtext").string(), "QRX.DBZ", query}, Zip());
    EXPECT_EQ(with.exitStatus, 0) << with.err;
    EXPECT_GT(std::stoi(with.out.empty() ? "0" : with.out), 0) << with.out;
    const auto without = RunProcess(SQLITE3_SHELL, {"QRX.DBZ", query}, Zip());
    EXPECT_NE(without.exitStatus, 0) << without.out;
}

// qrxprep alone: the sources installed with it, into the current folder.
TEST_F(Installed, QrxprepRemakesTheInstalledDataFilesFromTheShippedSources) {
    fs::create_directories(Zip() / "prepared");
    const auto r = RunProcess(Bin("qrxprep"), {}, Zip() / "prepared", "", std::chrono::seconds(60));
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    for (int n = 1; n <= 9; ++n) {
        const std::string name = "QRX" + std::to_string(n) + ".DAT";
        EXPECT_EQ(lookuptest::ReadFile(Zip() / "prepared" / name),
                  lookuptest::ReadFile(Prefix() / "share/qrx" / name))
            << name;
    }
}

// Each page formats without a warning, is found by its name and summary, and tells what a
// user needs: the arguments the program reads, its exit status and examples.
TEST_F(Installed, EveryProgramHasAManualPage) {
    for (std::string_view program : Programs) {
        SCOPED_TRACE(std::string(program));
        const fs::path page = Prefix() / "share/man/man1" / (std::string(program) + ".1.gz");
        testsupport::ScopedEnv width("MANWIDTH", "80");
        const auto shown = RunProcess(MAN_PROGRAM, {"--warnings", "-l", page.string()}, Zip());
        EXPECT_EQ(shown.exitStatus, 0);
        EXPECT_EQ(shown.err, "");
        for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "ARGUMENTS", "EXIT STATUS",
                                    "EXAMPLES", "SEE ALSO"}) {
            EXPECT_NE(shown.out.find("\n" + std::string(section) + "\n"), std::string::npos)
                << section;
        }
        const auto whatis = RunProcess(LEXGROG_PROGRAM, {page.string()}, Zip());
        EXPECT_EQ(whatis.exitStatus, 0) << whatis.out;
        EXPECT_NE(whatis.out.find(": \"" + std::string(program) + " - "), std::string::npos)
            << whatis.out;
    }
}

}  // namespace
}  // namespace packagingtest
