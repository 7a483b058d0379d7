// The line qrx prints where there is no zip code database: the commands that make it there.

#include "lookup/FirstRunHint.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/Process.h"

namespace {

namespace fs = std::filesystem;

// Each case builds its own folders on disk, calls FirstRunHint from inside them and compares the
// whole line, so a change in wording or spacing fails too.
TEST(FirstRunHint, NamesTheCommandsThatMakeTheDatabaseThere) {
    struct Case {
        const char* name;
        const char* databasePath;
        // One data file in the database's folder, in either letter case, is enough for the
        // expected line to drop the cp step.
        std::vector<std::string> files;  // made relative to the current folder
        bool installed;                  // data files and qrxgen in the installation
        const char* hint;                // INSTALL stands for the installation's folder
    };
    const Case cases[] = {
        {"an empty folder",
         "QRX.DBZ",
         {},
         true,
         "To make the zip code database here, run: cp INSTALL/share/qrx/QRX?.DAT . && "
         "INSTALL/bin/qrxgen"},
        {"data files already here are not overwritten",
         "QRX.DBZ",
         {"qrx3.dat"},
         true,
         "To make the zip code database here, run: INSTALL/bin/qrxgen"},
        {"DEVELOP, no folder QRX yet",
         "QRX\\QRX.DBZ",
         {},
         true,
         "To make the zip code database in QRX, run: mkdir -p QRX && cd QRX && "
         "cp INSTALL/share/qrx/QRX?.DAT . && INSTALL/bin/qrxgen"},
        {"DEVELOP, a folder qrx with data files",
         "QRX\\QRX.DBZ",
         {"qrx/QRX1.DAT"},
         true,
         "To make the zip code database in QRX, run: mkdir -p qrx && cd qrx && "
         "INSTALL/bin/qrxgen"},
        {"nothing installed",
         "QRX.DBZ",
         {},
         false,
         "To make the zip code database here, put QRX1.DAT to QRX9.DAT there (qrxprep makes "
         "them) and run qrxgen there."},
        {"nothing installed, data files here",
         "QRX.DBZ",
         {"QRX9.DAT"},
         false,
         "To make the zip code database here, run: qrxgen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two separate folders keep the installed data files from counting as files already here.
        testsupport::TempDir here, install;
        // The database paths are relative, so the current folder decides what is found. Declared
        // after here, this object is destroyed before it.
        testsupport::ScopedChdir in(here.Path());
        for (const std::string& file : c.files) {
            // A bare name such as qrx3.dat has an empty parent path, which cannot be created; "."
            // already exists, so the call does nothing.
            fs::create_directories(
                fs::path(file).parent_path().empty() ? "." : fs::path(file).parent_path());
            std::ofstream(file) << "data\n";
        }
        if (c.installed) {
            fs::create_directories(install.Path() / "share/qrx");
            fs::create_directories(install.Path() / "bin");
            std::ofstream(install.Path() / "share/qrx/QRX1.DAT") << "data\n";
            std::ofstream(install.Path() / "bin/qrxgen") << "program\n";
        }
        std::string expected = c.hint;
        // Replaces every INSTALL, 7 characters long; the first case has two. The loop ends only if
        // the folder's own path does not contain that word.
        for (std::size_t at; (at = expected.find("INSTALL")) != std::string::npos;)
            expected.replace(at, 7, install.Path().string());
        EXPECT_EQ(lookup::FirstRunHint(c.databasePath, install.Path() / "share/qrx",
                                       install.Path() / "bin"),
                  expected);
    }
}

TEST(FirstRunHint, QuotesFoldersForTheShell) {
    testsupport::TempDir here, install;
    testsupport::ScopedChdir in(here.Path());
    const fs::path odd = install.Path() / "Zip's data $HOME";
    fs::create_directories(odd);
    std::ofstream(odd / "QRX1.DAT") << "data\n";
    // Inside single quotes the shell leaves the space and $HOME alone. The apostrophe closes the
    // quotes, follows as \' and reopens them. /QRX?.DAT stays outside, since a quoted ? would not
    // match files. With an empty program folder, qrxgen is named without a path.
    EXPECT_EQ(lookup::FirstRunHint("QRX.DBZ", odd, {}),
              "To make the zip code database here, run: cp '" + install.Path().string() +
                  "/Zip'\\''s data $HOME'/QRX?.DAT . && qrxgen");
}

}  // namespace
