// The file functions of the base layer: DOS names, reading only regular files, the first
// line of a file, and files written through a temporary file.

#include "tests/support/Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>

#include "base/AtomicFile.h"
#include "base/FileError.h"
#include "base/FirstLine.h"
#include "base/RegularFile.h"
#include "tests/support/Process.h"

namespace {

namespace fs = std::filesystem;

class BaseFiles : public ::testing::Test {
protected:
    void Write(const fs::path& p, const std::string& content) {
        testsupport::WriteFile(p, content);
    }
    std::string Read(const fs::path& p) { return testsupport::ReadFile(p); }
    // Lists hidden names too, so a leftover temporary file shows up in each comparison. Sorted
    // because the order of a directory_iterator is unspecified.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.Path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    testsupport::TempDir dir_;
    testsupport::ScopedChdir chdir_{dir_.Path()};
};

TEST_F(BaseFiles, OnlyRegularFilesAreRead) {
    fs::create_directory("folder");
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    // A plain open of the fifo for reading would wait for a writer, and /dev/zero never ends, so a
    // missing check of the file type would show as a hang rather than a wrong result.
    for (const char* name : {"folder", "fifo", "/dev/zero", "missing"}) {
        EXPECT_THROW(base::OpenRegularFile(name), base::FileError) << name;
        EXPECT_THROW(base::ReadFirstLine(name), base::FileError) << name;
    }
    Write("big", std::string(100, 'x'));
    // The limit is inclusive: 100 bytes are refused at 99 and accepted at 100.
    EXPECT_THROW(base::ReadWholeFile("big", 99), base::FileError);
    EXPECT_EQ(base::ReadWholeFile("big", 100).size(), 100u);
}

TEST_F(BaseFiles, FirstLineEndsAtAnyLineEndAndIsBounded) {
    struct Case {
        const char* name;
        std::string content, line;
    };
    // The cut is at 4096 bytes. In the last case é takes two bytes in UTF-8, so the content is
    // 4097 bytes long and a plain cut would keep half the character; the whole character is
    // dropped instead, leaving 4095.
    const Case cases[] = {
        {"crlf", "Tax Rate\r\nsecond\r\n", "Tax Rate"},
        {"lf", "Tax\nsecond", "Tax"},
        {"loneCr", "Tax\rsecond", "Tax"},
        {"noLineEnd", "Tax", "Tax"},
        {"empty", "", ""},
        {"emptyFirstLine", "\r\nTax\r\n", ""},
        {"longLineCut", std::string(5000, 'a'), std::string(4096, 'a')},
        {"cutNeverSplitsACharacter", std::string(4095, 'a') + "é", std::string(4095, 'a')},
    };
    for (const Case& c : cases) {
        Write("QRX.LBL", c.content);
        EXPECT_EQ(base::ReadFirstLine("QRX.LBL"), c.line) << c.name;
    }
}

TEST_F(BaseFiles, AtomicFileReplacesOnlyOnCommitAndKeepsThePermissions) {
    Write("QRX.LBL", "old\r\n");
    // 0640 differs from the 0644 a new file gets under the common umask 022, so permissions that
    // were not carried over would be noticed below.
    chmod("QRX.LBL", 0640);
    {
        base::AtomicFile file("QRX.LBL");
        file.Write("new\r\n");
        EXPECT_EQ(Read("QRX.LBL"), "old\r\n");
    }  // not committed: the old file stays, the temporary file is gone
    EXPECT_EQ(Names(), std::vector<std::string>{"QRX.LBL"});
    EXPECT_EQ(Read("QRX.LBL"), "old\r\n");

    base::WriteFileAtomically("QRX.LBL", "new\r\n");
    EXPECT_EQ(Read("QRX.LBL"), "new\r\n");
    struct stat st {};
    ASSERT_EQ(stat("QRX.LBL", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Names(), std::vector<std::string>{"QRX.LBL"});
}

// A stale name is the target's name between a leading dot and ".tmp-", then six characters, then
// nothing or exactly "-journal". So abc123 goes, and so does abc124-journal although no abc124
// stands beside it, while "keep" has four characters and "-journalx" is one letter too long.
TEST_F(BaseFiles, StaleTemporariesOfTheTargetAreRemovedAndNothingElse) {
    Write(".QRX.LBL.tmp-abc123", "stale");
    Write(".QRX.LBL.tmp-abc124-journal", "stale: SQLite's journal of a temporary file");
    Write(".QRX.LBL.tmp-keep", "not ours: wrong length");
    Write(".QRX.LBL.tmp-abc123-journalx", "not ours: another ending");
    Write(".TAX.DBZ.tmp-abc123", "another target's");
    fs::create_directory(".QRX.LBL.tmp-abc125");  // a folder is never removed
    Write("QRX.LBL", "x");
    base::RemoveStaleTemporaries("QRX.LBL");
    EXPECT_EQ(Names(),
              (std::vector<std::string>{".QRX.LBL.tmp-abc123-journalx", ".QRX.LBL.tmp-abc125",
                                        ".QRX.LBL.tmp-keep", ".TAX.DBZ.tmp-abc123", "QRX.LBL"}));
}

TEST_F(BaseFiles, ATemporaryFileALiveProgramHoldsIsNeverStale) {
    std::optional<base::AtomicFile> live;
    live.emplace("QRX.DBZ");
    // The suffix is not known beforehand, so the name is read from the live object; for the same
    // reason the expected list has to be sorted.
    const std::string name = live->TemporaryPath().filename().string();
    Write(name + "-journal", "the journal SQLite writes beside it");
    Write(".QRX.DBZ.tmp-abc123-journal", "the journal of a temporary file that is gone");
    fs::create_symlink("/etc/hostname", ".QRX.DBZ.tmp-abc124");  // a link is no temporary file
    base::RemoveStaleTemporaries("QRX.DBZ");
    std::vector<std::string> kept = {name, name + "-journal", ".QRX.DBZ.tmp-abc124"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Names(), kept);

    // Another program that must be the only writer refuses, and creates nothing.
    try {
        // While `live` holds its temporary file for the same target, a sole writer is turned away
        // with EBUSY. The count of three afterwards (temporary file, its journal, the link) shows
        // that the refused attempt left no file of its own.
        base::AtomicFile second("QRX.DBZ", base::AtomicFile::Writers::One);
        ADD_FAILURE() << "a second writer was let in";
    } catch (const base::FileError& e) {
        EXPECT_EQ(e.Error(), EBUSY);
    }
    EXPECT_EQ(Names().size(), 3u);

    // Once its program is gone (killed: the file stays, unheld), the file is stale.
    fs::create_hard_link(live->TemporaryPath(), "left");
    // Destroying the object removes its temporary file, but the hard link "left" keeps the
    // contents. Renaming it back gives the old name with no program holding it, as after a kill.
    live.reset();
    fs::rename("left", name);
    // The journal kept earlier goes this time too, because the temporary file it belongs to is no
    // longer held. Only the symbolic link remains.
    base::RemoveStaleTemporaries("QRX.DBZ");
    EXPECT_EQ(Names(), std::vector<std::string>{".QRX.DBZ.tmp-abc124"});
    // Passes by not throwing: with the first writer gone, a sole writer is let in.
    base::AtomicFile only("QRX.DBZ", base::AtomicFile::Writers::One);
}

TEST_F(BaseFiles, AFailedWriteLeavesWhatWasThereAndNoTemporaryFile) {
    EXPECT_THROW(base::WriteFileAtomically("missing/QRX.LBL", "new"), base::FileError);
    // A rename cannot replace a folder that has something in it, so this failure comes only after
    // the temporary file was written, and the final list of names proves it was cleaned up.
    fs::create_directories("QRX.LBL/inside");  // a folder in the way: the rename fails
    EXPECT_THROW(base::WriteFileAtomically("QRX.LBL", "new"), base::FileError);
    EXPECT_TRUE(fs::is_directory("QRX.LBL/inside"));
    EXPECT_EQ(Names(), std::vector<std::string>{"QRX.LBL"});
}

}  // namespace
