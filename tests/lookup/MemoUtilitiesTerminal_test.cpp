// The memo window and the utilities as a user meets them: qrx in a tmux terminal on the
// shipped data (the data files qrxprep makes from data/, and the database qrxgen builds from
// them).

#include <gtest/gtest.h>

#include <string>

#include "base/DosName.h"
#include "base/Utf8.h"
#include "lookup/Utilities.h"
#include "tests/lookup/Fixture.h"
#include "tests/support/Process.h"
#include "tests/support/Tmux.h"
#include "zipdb/tables.h"

namespace lookuptest {
namespace {

using testsupport::RunProcess;
using testsupport::TempDir;
using testsupport::TmuxSession;

// A folder holding QRX.DBZ built from the shipped data, as scripts/run makes it: a copy of
// the one built once per run (fixture ShippedDatabase).
class ShippedData {
public:
    ShippedData() {
        std::filesystem::copy(SHIPPED_DATABASE, dir_.Path(),
                              std::filesystem::copy_options::recursive);
    }
    const std::filesystem::path& Dir() const { return dir_.Path(); }

    // Of the zip code table: its number of rows, and the zip code and city of its first row
    // in City order and in the order the rows were loaded.
    struct Facts {
        std::int32_t rows;
        std::string firstCityZip, firstCity, firstLoadedZip, firstLoadedCity;
    };
    Facts Read() const {
        testsupport::ScopedChdir in(dir_.Path());
        zipdb::Engine engine;
        engine.OpenTable(base::PathFor("QRX.DBZ"), "QRXInfo", 1, zipdb::QRXInfoLayout());
        zipdb::ZipRecord r;
        Facts facts{engine.RecordCount(1), "", "", "", ""};
        engine.MoveFirst(1);
        engine.Retrieve(1, r);
        facts.firstLoadedZip = TrimRight(r.ZipCode());
        facts.firstLoadedCity = TrimRight(r.City());
        engine.SetIndex(1, "City");
        engine.MoveFirst(1);
        engine.Retrieve(1, r);
        facts.firstCityZip = TrimRight(r.ZipCode());
        facts.firstCity = TrimRight(r.City());
        return facts;
    }

private:
    TempDir dir_;
};

// The zip code box as it shows a zip code: its frame, then the (five-character) code.
std::string ZipBox(const std::string& zip) { return "│" + zip.substr(0, 5) + " "; }

TEST(QrxTerminalMemo, ATwoLineMemoIsStoredAndShownAgainAfterMovingAndAfterARestart) {
    ShippedData data;
    const auto facts = data.Read();
    {
        TmuxSession s(QRX_BIN, data.Dir());
        ASSERT_TRUE(s.WaitFor(ZipBox(facts.firstCityZip))) << s.ScreenText();
        s.SendKeys({"M-m"});
        // The caption names the record.
        ASSERT_TRUE(s.WaitFor("═ Memo - " + facts.firstCityZip + " " + facts.firstCity + ", "))
            << s.ScreenText();
        s.SendText("The first line of the memo");
        s.SendKeys({"Enter"});
        s.SendText("and its second line");
        ASSERT_TRUE(s.WaitFor("│and its second line")) << s.ScreenText();
        s.SendKeys({"M-r"});
        ASSERT_TRUE(s.WaitFor("Zip Code:")) << s.ScreenText();
        EXPECT_EQ(s.ScreenText().find("second line"), std::string::npos) << s.ScreenText();

        s.SendKeys({"PageDown"});
        s.WaitQuiet();
        s.SendKeys({"PageUp"});
        ASSERT_TRUE(s.WaitFor(ZipBox(facts.firstCityZip))) << s.ScreenText();
        s.SendKeys({"M-m"});
        ASSERT_TRUE(s.WaitFor("│and its second line")) << s.ScreenText();
        const auto rows = s.Screen();
        ASSERT_GT(rows.size(), 5u);
        EXPECT_NE(rows[4].find("│The first line of the memo"), std::string::npos) << rows[4];
        EXPECT_NE(rows[5].find("│and its second line"), std::string::npos) << rows[5];
        s.SendKeys({"M-r"});
        ASSERT_TRUE(s.WaitFor("Zip Code:")) << s.ScreenText();
        s.SendKeys({"M-q"});
        ASSERT_TRUE(s.WaitFor("Quit?")) << s.ScreenText();
        s.SendKeys({"y"});
        ASSERT_TRUE(s.WaitExit()) << s.ScreenText();
        EXPECT_EQ(s.ExitStatus(), 0);
    }
    TmuxSession s(QRX_BIN, data.Dir());
    ASSERT_TRUE(s.WaitFor(ZipBox(facts.firstCityZip))) << s.ScreenText();
    s.SendKeys({"M-m"});
    ASSERT_TRUE(s.WaitFor("│The first line of the memo")) << s.ScreenText();
    EXPECT_TRUE(s.WaitFor("│and its second line")) << s.ScreenText();
}

// A long text pasted (marked as a paste, as the terminal does once qrx asks for it) is all
// there, a tab in it as a space: the tab moves no focus, and the space after it presses no
// button.
TEST(QrxTerminalMemo, APastedTextArrivesWhole) {
    ShippedData data;
    TmuxSession s(QRX_BIN, data.Dir());
    ASSERT_TRUE(s.WaitFor("Zip Code:")) << s.ScreenText();
    s.SendKeys({"M-m"});
    ASSERT_TRUE(s.WaitFor("═ Memo - ")) << s.ScreenText();
    std::string text;
    for (int i = 0; i < 30; ++i) text += (i ? " pasted word " : "pasted word ") + std::to_string(i);
    s.SendText("\x1b[200~" + text + "\tEND\x1b[201~");
    text += " END";
    ASSERT_TRUE(s.WaitFor("END")) << s.ScreenText();
    // The memo's rows (screen rows 4 on, columns 4 to 73), wrapped at spaces.
    std::string shown;
    const auto rows = s.Screen();
    for (std::size_t row = 4; row < rows.size() && row < 19; ++row) {
        const std::u32string cells = base::utf8::DecodeAll(rows[row]);
        if (cells.size() < 5) continue;
        const std::string line = TrimRight(base::utf8::Encode(cells.substr(4, 70)));
        if (line.empty()) break;
        shown += (shown.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(shown, text) << s.ScreenText();
    EXPECT_NE(s.ScreenText().find("═ Memo - "), std::string::npos) << s.ScreenText();
}

TEST(QrxTerminalUtilities, RecordCountOnTheShippedData) {
    ShippedData data;
    const auto facts = data.Read();
    TmuxSession s(QRX_BIN, data.Dir());
    ASSERT_TRUE(s.WaitFor("Zip Code:")) << s.ScreenText();
    s.SendKeys({"M-d"});
    s.WaitQuiet();
    s.SendKeys({"r"});
    ASSERT_TRUE(s.WaitFor(" Database Record Count ")) << s.ScreenText();
    EXPECT_TRUE(s.WaitFor(lookup::FormatCount(facts.rows) + " zipcode records")) << s.ScreenText();
    EXPECT_TRUE(s.WaitFor("0 additional data records")) << s.ScreenText();
    EXPECT_TRUE(s.WaitFor("0 memo records")) << s.ScreenText();
    s.SendKeys({"Enter"});
    s.WaitQuiet();
    EXPECT_EQ(s.ScreenText().find("zipcode records"), std::string::npos) << s.ScreenText();
}

TEST(QrxTerminalUtilities, ReindexOnTheShippedDataThenNextShowsTheFirstRecord) {
    ShippedData data;
    const auto facts = data.Read();
    TmuxSession s(QRX_BIN, data.Dir());
    ASSERT_TRUE(s.WaitFor(ZipBox(facts.firstCityZip))) << s.ScreenText();
    s.SendKeys({"M-u"});
    s.WaitQuiet();
    s.SendKeys({"r"});
    ASSERT_TRUE(s.WaitFor("if not longer.  Proceed?")) << s.ScreenText();
    s.SendKeys({"y"});
    ASSERT_TRUE(s.WaitFor("Reindex completed")) << s.ScreenText();
    EXPECT_EQ(s.ScreenText().find(facts.firstCity), std::string::npos) << s.ScreenText();
    s.SendKeys({"Enter"});
    s.WaitQuiet();
    s.SendKeys({"PageDown"});
    // No index is selected after the rebuild: the first row as the table was loaded.
    EXPECT_TRUE(s.WaitFor(ZipBox(facts.firstLoadedZip))) << s.ScreenText();
    EXPECT_TRUE(s.WaitFor("│" + facts.firstLoadedCity)) << s.ScreenText();

    // The indexes are all there and in order: City order is what it was.
    s.SendKeys({"M-i"});
    s.WaitQuiet();
    s.SendKeys({"c"});
    s.WaitQuiet();
    s.SendKeys({"Home"});
    EXPECT_TRUE(s.WaitFor(ZipBox(facts.firstCityZip))) << s.ScreenText();
}

}  // namespace
}  // namespace lookuptest
