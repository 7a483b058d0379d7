// The current record on a headless view: the operations between tables, buffers and window,
// and the row the window shows.

#include "lookup/CurrentRecord.h"

#include <gtest/gtest.h>

#include "tests/lookup/Fixture.h"
#include "zipdb/tables.h"

namespace lookuptest {
namespace {

TEST(ClearForm, EmptiesTheEightDataBoxesOnly) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    AddExtra("TAX.DBZ", "29620", "7%", "county seat");
    qrx.Start();
    qrx.F().txtStatus.SetText("EOF");
    lookup::ClearForm(qrx.P());
    EXPECT_EQ(qrx.Boxes(), (Shown{"", "", "", "", "", "", "", "", "EOF", "City", "User:"}));
    EXPECT_EQ(TrimRight(qrx.P().ZipRecord.ZipCode()), "29620");  // buffers stay
    EXPECT_EQ(TrimRight(qrx.P().ExtraRecord.TaxNum()), "7%");
}

TEST(FormToBuffers, CopiesTheBoxesCutToTheFieldWidths) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    qrx.Start();
    auto& f = qrx.F();
    f.txtState.SetText("TEXAS");
    f.txtCountyCode.SetText("A place name of thirty chars.");
    f.txtZipCode.SetText("75001");
    f.txtTax.SetText("8.25%");
    f.txtNotes.SetText("notes");
    qrx.P().ExtraRecord.SetHold1("kept");
    lookup::FormToBuffers(qrx.P());
    EXPECT_EQ(qrx.P().ZipRecord.State(), "TE");
    EXPECT_EQ(qrx.P().ZipRecord.Area(), "A place name of thirty chars");
    EXPECT_EQ(qrx.P().ZipRecord.ZipCode(), "75001     ");
    EXPECT_EQ(qrx.P().ZipRecord.City(), f.txtCity.Text());
    EXPECT_EQ(qrx.P().ExtraRecord.ZipCode(), "75001     ");
    EXPECT_EQ(TrimRight(qrx.P().ExtraRecord.TaxNum()), "8.25%");
    EXPECT_EQ(TrimRight(qrx.P().ExtraRecord.Notes()), "notes");
    EXPECT_EQ(TrimRight(qrx.P().ExtraRecord.Hold1()), "kept");
}

TEST(LoadCompanions, RowsWithOneZipCodeShareItsDataAndAMissingOneIsBlank) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", {{"29620", "SC", "Abbeville", "ABBEVILLE", "ABBEVILLE", "864"},
                                {"29620", "SC", "Lowndesville", "LOWNDESVILLE", "ABBEVILLE", "864"},
                                {"29621", "SC", "Anderson", "ANDERSON", "ANDERSON", "864"}});
    AddExtra("TAX.DBZ", "29620", "7%", "shared");
    AddMemo("MEMO.DBZ", "29620", "shared memo");
    qrx.Start();
    EXPECT_EQ(qrx.Boxes().tax, "7%");  // ABBEVILLE 29620
    qrx.Key(screen::key::PageDown);    // ANDERSON 29621: no rows of its own
    EXPECT_EQ(qrx.Boxes().city, "ANDERSON");
    EXPECT_EQ(qrx.Boxes().tax, "");
    EXPECT_EQ(qrx.Boxes().notes, "");
    EXPECT_EQ(qrx.P().MemoRecord.ZipCode(), "29621     ");
    EXPECT_EQ(TrimRight(qrx.P().MemoRecord.MemoText()), "");
    qrx.Key(screen::key::PageDown);  // LOWNDESVILLE 29620
    EXPECT_EQ(qrx.Boxes().tax, "7%");
    EXPECT_EQ(qrx.Boxes().notes, "shared");
    EXPECT_EQ(TrimRight(qrx.P().MemoRecord.MemoText()), "shared memo");
}

}  // namespace
}  // namespace lookuptest
