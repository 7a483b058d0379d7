// The registration form printed line by line from REGISTER.DOC, and every file that cannot
// be printed refused with a message naming it.

#include "lookup/print/RegistrationForm.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "lookup/print/PrintError.h"
#include "tests/support/Process.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a folder of its own that is also the current one, so bare names such as
// "REGISTER.DOC" land there. dir_ must stay declared before chdir_, which is initialised from its
// path; members are destroyed in reverse order, so chdir_ goes while dir_ still exists.
class RegistrationForm : public ::testing::Test {
protected:
    // Binary mode keeps CR LF and control bytes as given. The temporary stream closes at the end
    // of the statement, so the file is complete before the code under test opens it.
    void Write(const fs::path& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    testsupport::TempDir dir_;
    testsupport::ScopedChdir chdir_{dir_.Path()};
};

TEST_F(RegistrationForm, FoundHereFirstThenInTheInstalledDataWithoutRegardToCase) {
    const fs::path installed = dir_.Path() / "share";
    fs::create_directory(installed);
    EXPECT_FALSE(print::FindRegistrationForm(installed));
    EXPECT_FALSE(print::FindRegistrationForm({}));
    Write(installed / "register.DOC", "x\n");
    EXPECT_EQ(print::FindRegistrationForm(installed), installed / "register.DOC");
    Write("Register.doc", "x\n");
    // With a form in both places the one in the current folder wins, and it comes back as a bare
    // relative name in the spelling found on disk.
    EXPECT_EQ(print::FindRegistrationForm(installed), fs::path("Register.doc"));
}

// The form shipped with the data, where the build has it as an installation would.
TEST_F(RegistrationForm, ShippedFormNamesTheProgramAndItsVersion) {
    const auto form = print::FindRegistrationForm(PRINT_TEST_DATA_DIR);
    // ASSERT rather than EXPECT, as form is dereferenced below.
    ASSERT_TRUE(form);
    print::PrintedLines printer;
    print::PrintRegistrationForm(printer, *form);
    std::string text;
    for (const std::string& line : printer.Lines()) text += line + "\n";
    EXPECT_NE(text.find("QRX zip code reference - Registration Form"), std::string::npos);
    EXPECT_NE(text.find("version " QRX_VERSION), std::string::npos);
    for (const char* field : {"Name ", "Company ", "Address ", "City ", "Telephone "}) {
        EXPECT_NE(text.find(field), std::string::npos) << field;
    }
}

TEST_F(RegistrationForm, EveryLinePrintedAndNoFormFeedAdded) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
    };
    // The tab after "Name:" (5 columns) becomes three blanks, up to column 8, and the ESC byte
    // becomes "?".
    const Case cases[] = {
        {"DOS lines",
         "QRX Registration\r\n\r\nName: ____\r\n",
         {"QRX Registration", "", "Name: ____"}},
        {"Unix lines, last one unended", "Name:\nAddress:", {"Name:", "Address:"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"tabs and controls made printable", "Name:\t____\x1b[0m\n", {"Name:   ____?[0m"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        Write("REGISTER.DOC", c.content);
        print::PrintedLines printer;
        print::PrintRegistrationForm(printer, "REGISTER.DOC");
        EXPECT_EQ(printer.Lines(), c.lines) << c.name;
    }
}

TEST_F(RegistrationForm, FileThatIsNoTextIsRefusedByName) {
    fs::create_directory("folder");
    // Opening a FIFO for reading normally blocks until a writer comes, so a refusal that came only
    // after such an open would hang the test.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    Write("huge", std::string(print::kRegistrationFormLimit + 1, 'x'));
    // The length 6 is needed: a string built from the literal alone would end at the first NUL,
    // after three bytes.
    Write("binary", std::string("MZ\x90\0\x03\0", 6));
    const std::pair<const char*, std::string> cases[] = {
        {"folder", "folder: is a folder, not a file"},  {"fifo", "fifo: not a regular file"},
        {"/dev/zero", "/dev/zero: not a regular file"}, {"huge", "huge: larger than 1048576 bytes"},
        {"binary", "binary: not a text file"},
    };
    for (const auto& [file, reason] : cases) {
        print::PrintedLines printer;
        try {
            print::PrintRegistrationForm(printer, file);
            ADD_FAILURE() << file << " was printed";
        } catch (const print::PrintError& e) {
            EXPECT_EQ(e.what(), "Could not print the registration form " + reason);
        }
        EXPECT_TRUE(printer.Lines().empty()) << file;
    }
}

}  // namespace
