/*
 * Checks that a DOS path, with backslashes and in any case, leads to the right file on a file
 * system that tells case apart. Each test works in a temporary folder seeded with Tax.Dbz and
 * Qrx/Qrx.dbz, and mostly uses relative names, so the change of folder has to come before the
 * first file is made. Lookups answer with the spelling on disk, or with nothing. Later tests add
 * rival spellings, or make files while a listing is held, and look again.
 */
#include "base/DosName.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/Process.h"

namespace base {
namespace {

namespace fs = std::filesystem;

class DosNameTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so the relative names below land in the
    // temporary folder.
    DosNameTest() {
        std::ofstream("Tax.Dbz") << "x";
        fs::create_directory("Qrx");
        std::ofstream("Qrx/Qrx.dbz") << "x";
    }
    // Declared before chdir_, which needs its path; destruction runs the other way round, so
    // chdir_ goes first.
    testsupport::TempDir dir_;
    testsupport::ScopedChdir chdir_{dir_.Path()};
};

TEST_F(DosNameTest, FindsFilesAndFoldersIgnoringCase) {
    struct Case {
        const char* dosPath;
        std::optional<fs::path> expected;
    };
    const std::vector<Case> cases = {
        {"TAX.DBZ", fs::path("Tax.Dbz")},
        {"tax.dbz", fs::path("Tax.Dbz")},
        {"Tax.Dbz", fs::path("Tax.Dbz")},
        {"QRX\\QRX.DBZ", fs::path("Qrx/Qrx.dbz")},
        {"qrx/qrx.DBZ", fs::path("Qrx/Qrx.dbz")},
        {"QRX", fs::path("Qrx")},
        {"MEMO.DBZ", std::nullopt},
        {"NOPE\\QRX.DBZ", std::nullopt},
        {"TAX.DB", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindFile(c.dosPath), c.expected) << c.dosPath;
    }
    EXPECT_TRUE(FileExists("tAx.dBz"));
}

TEST_F(DosNameTest, PathForKeepsANewNameAsGivenInTheExistingFolder) {
    EXPECT_EQ(PathFor("TAX.DBZ"), fs::path("Tax.Dbz"));
    EXPECT_EQ(PathFor("MEMO.DBZ"), fs::path("MEMO.DBZ"));
    // Qrx exists, so its spelling on disk replaces QRX while the new name stays as given; NOPE
    // does not exist, so there only the backslash changes.
    EXPECT_EQ(PathFor("QRX\\NEW.DBZ"), fs::path("Qrx/NEW.DBZ"));
    EXPECT_EQ(PathFor("NOPE\\NEW.DBZ"), fs::path("NOPE/NEW.DBZ"));
    EXPECT_EQ(PathFor((dir_.Path() / "TAX.DBZ").string()), dir_.Path() / "Tax.Dbz");
}

TEST_F(DosNameTest, TwoSpellingsAreNamedWithTheOneToRemove) {
    EXPECT_EQ(TwoSpellings("TAX.DBZ"), std::nullopt);
    EXPECT_EQ(TwoSpellings("MEMO.DBZ"), std::nullopt);
    // Opening for output without writing makes an empty file, which counts as holding no data.
    std::ofstream("TAX.DBZ");
    EXPECT_EQ(TwoSpellings("tax.dbz"),
              "Tax.Dbz and TAX.DBZ are the same file name in two "
              "spellings; TAX.DBZ holds no data: remove it");
    std::ofstream("TAX.DBZ") << "y";
    EXPECT_EQ(TwoSpellings("TAX.DBZ"),
              "TAX.DBZ and Tax.Dbz are the same file name in two "
              "spellings; each holds data: move all but one of them "
              "elsewhere");
    // Reopening truncates: the x in Tax.Dbz is lost, so only TAX.DBZ, with its y, still holds
    // data.
    std::ofstream("Tax.Dbz");
    std::ofstream("tax.dbz");
    EXPECT_EQ(TwoSpellings("TAX.DBZ"),
              "TAX.DBZ, Tax.Dbz and tax.dbz are the same file name in 3 "
              "spellings; Tax.Dbz and tax.dbz hold no data: remove them");
    std::ofstream("Qrx/QRX.DBZ");
    EXPECT_EQ(TwoSpellings("QRX\\qrx.dbz"),
              "Qrx.dbz and QRX.DBZ are the same file name in two "
              "spellings; QRX.DBZ holds no data: remove it");
}

TEST_F(DosNameTest, AnExactMatchWinsOverOtherSpellings) {
    std::ofstream("TAX.DBZ") << "y";
    EXPECT_EQ(FindFile("TAX.DBZ"), fs::path("TAX.DBZ"));
    EXPECT_EQ(FindFile("Tax.Dbz"), fs::path("Tax.Dbz"));
    EXPECT_EQ(FindFile("tax.dbz"), fs::path("TAX.DBZ"));  // first in name order
}

// While the listing of a folder is kept, the same rule holds, and a file made after the
// folder was read is still found: the start-up creates companion files and then opens them.
TEST_F(DosNameTest, AKeptListingFindsTheSameFilesAndFilesMadeSince) {
    const FolderScanCache listing;
    EXPECT_EQ(FindFile("tax.dbz"), fs::path("Tax.Dbz"));
    EXPECT_EQ(FindFile("QRX\\QRX.DBZ"), fs::path("Qrx/Qrx.dbz"));
    EXPECT_EQ(FindFile("MEMO.DBZ"), std::nullopt);
    std::ofstream("Memo.Dbz") << "x";
    std::ofstream("Qrx/Memo.Dbz") << "x";
    // The same name was a miss a moment ago, so a miss under a kept listing must not be final.
    EXPECT_EQ(FindFile("MEMO.DBZ"), fs::path("Memo.Dbz"));
    EXPECT_EQ(PathFor("qrx\\memo.dbz"), fs::path("Qrx/Memo.Dbz"));
    {
        const FolderScanCache inner;  // nested: the outer one keeps the listings
        std::ofstream("Qrx.Lbl") << "x";
        EXPECT_EQ(FindFile("QRX.LBL"), fs::path("Qrx.Lbl"));
    }
    EXPECT_EQ(FindFile("Memo.dbz"), fs::path("Memo.Dbz"));
}

}  // namespace
}  // namespace base
