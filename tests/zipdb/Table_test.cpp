// The cursor of one table: moves, seeks, reads and writes from each state, index names,
// and the errors of misuse.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "EngineFixture.h"
#include "RawSqlite.h"

namespace zipdb {
namespace {

using test::EngineTest;
using test::kZip;
using test::ZipRow;

// One row per case: a fresh table (empty, or the four rows below under index ZIP), then
// steps, each followed by the outcome token: the current row's city, S (AtStart), E
// (AtEnd), SE (both), or - (no current row, no flag).
//   insertion order B A C D; ZIP order A(10001) D(10001, inserted later) B(20002) C(30003)
struct MoveCase {
    // Also becomes the test's name with signs and blanks turned into underscores, so two cases
    // must not differ in those alone.
    const char* name;
    // The index ZIP is made current in this case too; there are just no rows under it.
    bool empty;
    // Split at blanks, so a step and its argument (after a colon) cannot contain one.
    const char* steps;
    const char* expected;
};

// Seek keys compare as text: "ge:15" falls after 10001 and before 20002, so it lands on B. In
// "first next delete next" the walk stands on A, then D, the delete leaves no current row but
// remembers the place, and next goes on to B. In the case that deletes the newest row, N has the
// same zip code as the deleted D and must still sort after it; if it took D's old place, next
// would pass it by.
const MoveCase kMoveCases[] = {
    {"next on a fresh index starts at the first row", false, "next next", "A D"},
    {"previous on a fresh index starts at the last row", false, "prev", "C"},
    {"walk forward to the end", false, "first next next next next", "A D B C E"},
    {"walk backward to the start", false, "last prev prev prev prev", "C B D A S"},
    {"previous from the first row then next lands on the first row", false, "first prev next",
     "A S A"},
    {"previous at AtStart stays", false, "first prev prev next", "A S S A"},
    {"next at AtEnd stays, previous returns to the last row", false, "last next next prev",
     "C E E C"},
    {"delete then next reaches the row that followed", false, "first next delete next", "A D - B"},
    {"delete then previous reaches the row before", false, "first next delete prev", "A D - A"},
    {"delete the last row then next runs off the end", false, "last delete next", "C - E"},
    {"a row added after deleting the newest row comes after it", false,
     "eq:10001 next delete insert:10001:N next", "A D - - N"},
    {"deleting every row ends with both flags", false,
     "first delete next delete next delete next delete next", "A - D - B - C - SE"},
    {"seek equal finds the first of equal keys", false, "eq:10001 next", "A D"},
    {"seek equal that finds nothing sets AtEnd only; previous is the last row", false,
     "eq:15000 prev", "E C"},
    {"seek equal ignores case on a leading key column", false, "index:city eq:d", "- D"},
    {"seek greater or equal between two keys", false, "ge:15 next", "B C"},
    {"seek greater or equal beyond the last key", false, "ge:9", "E"},
    {"no index: insertion order", false, "index: first next next next next", "- B A C D E"},
    {"set index keeps the row and goes on in the new order", false, "first index:City next",
     "A A B"},
    {"set index at the end keeps AtEnd; previous is the last row in the new order", false,
     "last next index:City prev", "C E E D"},
    {"insert leaves the position where it was", false, "first insert:10000:Z next prev prev",
     "A A D A Z"},
    {"update moves the row to its new key", false, "first setzip:99999 next prev", "A A E A"},
    {"a walk forward sees a row its own engine added just past the current row", false,
     "first next insert:10002:N next next", "A D D N B"},
    {"a walk forward sees another program's row added while the engine was idle", false,
     "first next idle outside-add:10005:O next next", "A D D D O B"},
    {"a walk forward skips another program's delete of the next row", false,
     "first next idle outside-delete:20002 next next", "A D D D C E"},
    {"the walk of a seek greater or equal sees a row added right after the row found", false,
     "ge:15 insert:25000:Q next next", "B B Q C"},
    {"the walk of a seek greater or equal sees another program's row after the idle", false,
     "ge:10001 next idle outside-add:10002:N next", "A D D D N"},
    {"a walk forward goes on from where other moves left the row", false,
     "ge:10001 next next prev next eq:10001 next next", "A D B D B A D B"},
    {"empty: move first sets both flags", true, "first", "SE"},
    {"empty: move last sets both flags", true, "last", "SE"},
    {"empty: next and previous set both flags", true, "next prev", "SE SE"},
    {"empty: seek sets AtEnd", true, "eq:1", "E"},
    {"empty: rows added later are found from both flags", true, "first insert:1:X next", "SE SE X"},
};

// Runs one MoveCase: Step carries out a single action on the engine, and Outcome then reads the
// state it left without moving the cursor.
class MoveTest : public EngineTest, public ::testing::WithParamInterface<MoveCase> {
protected:
    // The flags are asked first because they explain why there is no row. With neither set, City()
    // either gives the current row's city or throws, as after a delete, and the throw becomes "-".
    std::string Outcome() {
        const bool s = engine_->AtStart(kZip), e = engine_->AtEnd(kZip);
        if (s || e) return std::string(s ? "S" : "") + (e ? "E" : "");
        try {
            return City();
        } catch (const EngineError&) {
            return "-";
        }
    }
    void Step(const std::string& step) {
        // For a step without a colon, find gives npos, and npos + 1 wraps to 0, so arg is the
        // whole step; those steps don't use it. "index:" gives an empty arg, which selects
        // insertion order.
        const std::string arg = step.substr(step.find(':') + 1);
        if (step == "first")
            engine_->MoveFirst(kZip);
        else if (step == "last")
            engine_->MoveLast(kZip);
        else if (step == "next")
            engine_->MoveNext(kZip);
        else if (step == "prev")
            engine_->MovePrevious(kZip);
        else if (step == "delete")
            engine_->Delete(kZip);
        else if (step == "idle")
            engine_->Idle();
        else if (step.starts_with("outside-add:")) {
            // Another program, which must find the file free.
            const std::string zip = arg.substr(0, arg.find(':'));
            // The argument has the form zip:city, so 10005:O becomes zip code 10005 and city O.
            const std::string city = arg.substr(arg.find(':') + 1);
            // Execute does not wait for a lock, so SQLITE_OK also shows that the engine holds none
            // that blocks a writer at this point; hence the "idle" step before it in the cases.
            // The key is one above the highest, which puts the row last in insertion order. A
            // failed ASSERT leaves Step alone, and the loop in the test goes on.
            ASSERT_EQ(test::Execute("QRX.DBZ",
                                    "INSERT INTO QRXInfo VALUES((SELECT max(qrx_row) "
                                    "+ 1 FROM QRXInfo), '" +
                                        zip + "', 'NY', '', '" + city + "', '', '')"),
                      SQLITE_OK);
        } else if (step.starts_with("outside-delete:")) {
            // Deletes by zip code, so each row with that code goes; 20002 belongs to B alone.
            ASSERT_EQ(test::Execute("QRX.DBZ", "DELETE FROM QRXInfo WHERE ZipCode = '" + arg + "'"),
                      SQLITE_OK);
        } else if (step.starts_with("eq:"))
            engine_->SeekEqual(kZip, {arg});
        else if (step.starts_with("ge:"))
            engine_->SeekGreaterOrEqual(kZip, {arg});
        else if (step.starts_with("index:"))
            engine_->SetIndex(kZip, arg);
        else if (step.starts_with("insert:")) {
            // Goes through the engine under test, unlike outside-add, and must not move the
            // cursor: the outcome after it repeats the one before.
            Add({arg.substr(0, arg.find(':')), arg.substr(arg.find(':') + 1)});
        } else if (step.starts_with("setzip:")) {
            // Update writes a whole record, so the current one is read first and just its zip code
            // changed; otherwise the city that Outcome reports would be lost. It needs a current
            // row.
            ZipRecord rec;
            engine_->Retrieve(kZip, rec);
            rec.SetZipCode(arg);
            engine_->Update(kZip, rec);
        } else {
            // Keeps a misspelled step from passing as one that does nothing.
            FAIL() << "unknown step " << step;
        }
    }
};

TEST_P(MoveTest, Steps) {
    OpenZip();
    if (!GetParam().empty) {
        // The order of adding differs from the zip code order, and A and D share 10001, so a walk
        // shows which order is in use and how equal keys are arranged.
        Add({"20002", "B"});
        Add({"10001", "A"});
        Add({"30003", "C"});
        Add({"10001", "D"});
    }
    // Set after the rows are added, so each case starts with a fresh index and no current row.
    engine_->SetIndex(kZip, "ZIP");
    std::istringstream steps(GetParam().steps);
    std::string trail;
    for (std::string step; steps >> step;) {
        Step(step);
        trail += (trail.empty() ? "" : " ") + Outcome();
    }
    // Compared as one string, so a failure shows the whole walk and where it left the expected
    // path.
    EXPECT_EQ(trail, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(EngineTest, MoveTest, ::testing::ValuesIn(kMoveCases),
                         [](const auto& info) {
                             // GoogleTest accepts just letters, digits and underscores here:
                             // "empty: move last" becomes "empty__move_last". The cast matters
                             // because isalnum is undefined for negative char values.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST_F(EngineTest, EqualKeysKeepInsertionOrderThroughALargeGroup) {
    OpenZip();
    // 37 and 60 have no common factor, so the 60 zip codes are all different but out of order:
    // 10000, 10037, 10014 and so on. Equal keys sorted by zip code instead of insertion would show
    // up at once.
    for (int i = 0; i < 60; ++i) Add({std::to_string(10000 + (i * 37) % 60), "NEW YORK", "NY"});
    Add({"00001", "ALBANY", "NY"});
    Add({"00002", "YONKERS", "NY"});
    // The expected order goes by city within the state: ALBANY comes before the 60 NEW YORK rows
    // and YONKERS after them, though both were added last.
    engine_->SetIndex(kZip, "state");
    std::vector<std::string> forward, backward;
    for (engine_->MoveFirst(kZip); !engine_->AtEnd(kZip); engine_->MoveNext(kZip)) {
        ZipRecord r;
        engine_->Retrieve(kZip, r);
        forward.push_back(test::Trim(r.ZipCode()));
    }
    // Each zip code is put at the front, so a correct backward walk yields the same list as the
    // forward one. A large group of equal keys must neither lose nor repeat a row in either
    // direction.
    for (engine_->MoveLast(kZip); !engine_->AtStart(kZip); engine_->MovePrevious(kZip)) {
        ZipRecord r;
        engine_->Retrieve(kZip, r);
        backward.insert(backward.begin(), test::Trim(r.ZipCode()));
    }
    ASSERT_EQ(forward.size(), 62u);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(forward.front(), "00001");
    EXPECT_EQ(forward.back(), "00002");
    // Place 0 is ALBANY, so the row added in round i stands at i + 1.
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(forward[std::size_t(i) + 1], std::to_string(10000 + (i * 37) % 60));
}

// The city is not part of the ZIP key, so the updated row has to stay between P and R. An update
// that removed the row and added it as the newest would give P R Q2.
TEST_F(EngineTest, UpdateKeepsTheRowsPlaceAmongEqualKeys) {
    OpenZip();
    for (const char* city : {"P", "Q", "R"}) Add({"10001", city});
    engine_->SetIndex(kZip, "ZIP");
    // Lands on P, the first of the three equal keys, so one move reaches Q.
    engine_->SeekEqual(kZip, {"10001"});
    engine_->MoveNext(kZip);
    ZipRecord rec;
    engine_->Retrieve(kZip, rec);
    rec.SetCity("Q2");
    engine_->Update(kZip, rec);
    EXPECT_EQ(Walk(), "P Q2 R");
}

TEST_F(EngineTest, PartialKeySeeks) {
    OpenZip();
    Add({"11201", "BROOKLYN", "NY", "", "KINGS"});
    Add({"98032", "KENT", "WA", "", "KING"});
    Add({"98101", "SEATTLE", "WA", "", "KING"});
    Add({"11368", "CORONA", "NY", "", "QUEENS"});
    Add({"76528", "GATESVILLE", "TX", "", "CORYELL"});
    engine_->SetIndex(kZip, "County");  // County, State, ZipCode

    struct Case {
        bool equal;
        std::vector<std::string> keys;
        std::string expected;  // city, or "E"
    };
    // Index order is GATESVILLE (CORYELL), KENT and SEATTLE (KING), BROOKLYN (KINGS), CORONA
    // (QUEENS). Fewer values than key columns compare the leading columns alone, so KING finds
    // KENT, the first of its two. KING with XX lies past KING with WA and so reaches KINGS. An
    // equal seek wants the whole value of a column: KIN and 9810 are mere beginnings and find
    // nothing, while case and trailing blanks don't matter.
    const std::vector<Case> cases = {
        {false, {"KING"}, "KENT"},
        {false, {"king", "WA", "98100"}, "SEATTLE"},
        {false, {"KINGA"}, "BROOKLYN"},
        {false, {"KING", "XX"}, "BROOKLYN"},
        {false, {"ZZZ"}, "E"},
        {false, {""}, "GATESVILLE"},
        {true, {"KING"}, "KENT"},
        {true, {"KINGS", "ny"}, "BROOKLYN"},
        {true, {"King   ", "WA", "98101"}, "SEATTLE"},
        {true, {"KING", "WA", "9810"}, "E"},
        {true, {"KIN"}, "E"},
    };
    for (const Case& c : cases) {
        if (c.equal) {
            engine_->SeekEqual(kZip, c.keys);
        } else {
            engine_->SeekGreaterOrEqual(kZip, c.keys);
        }
        const std::string got = engine_->AtEnd(kZip) ? "E" : City();
        EXPECT_EQ(got, c.expected) << (c.equal ? "equal " : "at or after ") << c.keys[0] << " ("
                                   << c.keys.size() << " keys)";
        // A seek that finds nothing sets AtEnd alone, unlike a move on an empty table, which sets
        // both flags.
        EXPECT_FALSE(engine_->AtStart(kZip));
    }
}

TEST_F(EngineTest, IndexNamesMatchIgnoringCaseAndReportAsCreated) {
    OpenZip();
    Add({"20002", "B"});
    Add({"10001", "A"});
    // No index is current until one is set, and rows then come in insertion order.
    EXPECT_EQ(engine_->CurrentIndex(kZip), "");
    engine_->SetIndex(kZip, "zip");
    EXPECT_EQ(engine_->CurrentIndex(kZip), "ZIP");
    engine_->SetIndex(kZip, "CITY");
    EXPECT_EQ(engine_->CurrentIndex(kZip), "City");
    // Deleting the current index also deselects it, so the name reported next is empty.
    engine_->DeleteIndex(kZip, "city");
    EXPECT_EQ(engine_->CurrentIndex(kZip), "");
    EXPECT_EQ(Walk(), "B A");  // insertion order once the current index is gone
    EXPECT_THROW(engine_->SetIndex(kZip, "City"), EngineError);
    // The name is free again after the deletion, and the key columns are matched ignoring case as
    // well.
    engine_->CreateIndex(kZip, "City", false, {"CITY", "zipcode"});
    engine_->SetIndex(kZip, "City");
    EXPECT_EQ(Walk(), "A B");
}

TEST_F(EngineTest, RetrieveFillsFieldsUpWithSpaces) {
    OpenZip();
    Add({"10001", "New York", "NY", "Manhattan", "New York", "212"});
    engine_->MoveFirst(kZip);
    ZipRecord rec;
    engine_->Retrieve(kZip, rec);
    EXPECT_EQ(rec.ZipCode(), "10001     ");
    // Manhattan has 9 characters, and 19 blanks fill the field up to 28.
    EXPECT_EQ(rec.Area(), "Manhattan" + std::string(19, ' '));
    EXPECT_EQ(rec.AreaCode(), "212");
    EXPECT_EQ(engine_->RecordCount(kZip), 1);
}

TEST_F(EngineTest, LongTextRoundTrips) {
    // The caller picks the table number, and all later calls name the table by it.
    engine_->OpenTable("MEMO.DBZ", "MEMO", 4, MEMOLayout());
    engine_->CreateIndex(4, "ZipCode", false, {"ZipCode"});
    MemoRecord memo;
    memo.SetZipCode("10001");
    std::string text;
    for (int i = 0; i < 8000; ++i) text += "é\n";  // 16000 characters, 24000 bytes
    memo.SetMemoText(text);
    engine_->Insert(4, memo);
    engine_->SetIndex(4, "ZIPCODE");
    engine_->SeekEqual(4, {"10001"});
    MemoRecord back;
    engine_->Retrieve(4, back);
    // 16384 less 16000 characters leaves 384 blanks. A limit counted in bytes would have cut the
    // 24000 bytes of text.
    EXPECT_EQ(back.MemoText(), text + std::string(384, ' '));
    // The long text column is refused as an index key.
    EXPECT_THROW(engine_->CreateIndex(4, "Text", false, {"MemoText"}), EngineError);
}

TEST_F(EngineTest, ErrorsAreEngineErrorsWithClearMessages) {
    OpenZip();
    Add({"10001", "A"});
    engine_->SetIndex(kZip, "ZIP");
    ZipRecord zip;
    ExtraRecord extra;
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;  // part of what()
    };
    // The cases share one engine and run in order, each on the state the last one left. The
    // retrieve has to come first, while no move has been made; "delete twice" removes the single
    // row; and the case with too many keys needs ZIP current, which "seek without index" then
    // clears.
    const std::vector<Case> cases = {
        {"retrieve before any move", [&] { engine_->Retrieve(kZip, zip); }, "has no current row"},
        {"update at the end",
         [&] {
             // With one row, the move past the last one sets AtEnd, and the update then has no row
             // to write to.
             engine_->MoveLast(kZip);
             engine_->MoveNext(kZip);
             engine_->Update(kZip, zip);
         },
         "has no current row"},
        {"delete twice",
         [&] {
             // The first delete succeeds and leaves no current row, so it is the second that
             // throws.
             engine_->MoveFirst(kZip);
             engine_->Delete(kZip);
             engine_->Delete(kZip);
         },
         "has no current row"},
        {"buffer of another length", [&] { engine_->Insert(kZip, extra); },
         "a record of 230 characters does not fit table QRXInfo, whose rows have 93"},
        {"table number not open", [&] { engine_->MoveFirst(3); }, "table number 3 is not open"},
        {"table number in use",
         [&] { engine_->OpenTable("TAX.DBZ", "TAXinfo", kZip, TAXinfoLayout()); },
         "table number 1 is already in use (QRXInfo in QRX.DBZ)"},
        {"negative table number",
         [&] { engine_->OpenTable("TAX.DBZ", "TAXinfo", -1, TAXinfoLayout()); },
         "table number -1 is not valid"},
        {"unknown index", [&] { engine_->SetIndex(kZip, "Zap"); },
         "table QRXInfo has no index Zap"},
        {"unknown column", [&] { engine_->CreateIndex(kZip, "X", false, {"Town"}); },
         "table QRXInfo has no column Town"},
        {"index exists", [&] { engine_->CreateIndex(kZip, "zip", false, {"City"}); },
         "already has an index zip"},
        {"five key columns",
         [&] {
             // All five columns exist, so the count is the one thing to object to.
             engine_->CreateIndex(kZip, "X", false, {"ZipCode", "State", "Area", "City", "County"});
         },
         "needs 1 to 4 key columns"},
        {"too many seek keys",
         [&] {
             engine_->SeekEqual(kZip, {"1", "2"});
         },
         "index ZIP of table QRXInfo has 1 key column(s); 2 key value(s) given"},
        {"seek without index",
         [&] {
             engine_->SetIndex(kZip, "");
             engine_->SeekEqual(kZip, {"1"});
         },
         "has no current index"},
        {"delete unknown index", [&] { engine_->DeleteIndex(kZip, "Nope"); }, "has no index Nope"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": " << e.what();
            // The expected kind follows from the expected message: that exact text means
            // NoCurrentRow, anything else Other, including the similar "has no current index".
            const bool noRow = std::string(c.message) == "has no current row";
            EXPECT_EQ(e.Kind(), noRow ? ErrorKind::NoCurrentRow : ErrorKind::Other) << c.name;
        }
    }
}

TEST_F(EngineTest, ABookmarkFindsItsRowAgainAfterOtherChanges) {
    OpenZip();
    Add({"10001", "A"});
    Add({"20002", "B"});
    engine_->SetIndex(kZip, "City");
    engine_->MoveLast(kZip);
    // City order is A, B, so the last row is B. The bookmark has to name the row itself and not
    // its position, because the order changes below.
    const std::int64_t b = engine_->Bookmark(kZip);
    engine_->MoveFirst(kZip);
    // After this update and the next insert the City order is B, C, Z, so B has gone from last to
    // first.
    engine_->Update(kZip, test::MakeRecord({"10001", "Z"}));  // A moves behind B in City order
    Add({"30003", "C"});
    engine_->MoveToBookmark(kZip, b);
    EXPECT_EQ(City(), "B");
    engine_->MoveNext(kZip);  // moves go on in the current index from the bookmarked row
    EXPECT_EQ(City(), "C");
    // Taken while C still exists; going back to it after the delete gives AtEnd instead of an
    // error, and with no current row a new bookmark cannot be taken.
    const std::int64_t deleted = engine_->Bookmark(kZip);
    engine_->Delete(kZip);
    engine_->MoveToBookmark(kZip, deleted);
    EXPECT_TRUE(engine_->AtEnd(kZip));
    EXPECT_THROW(engine_->Bookmark(kZip), EngineError);
}

}  // namespace
}  // namespace zipdb
