// The nine searches on a headless view: prompts, keys, checks and messages, the index each
// leaves current, what the window keeps when a check fails, and the moves that follow.

#include "lookup/Searching.h"

#include <gtest/gtest.h>

#include "lookup/CurrentRecord.h"
#include "tests/lookup/Scenario.h"

namespace lookuptest {
namespace {

namespace key = screen::key;

// City order: ABBEVILLE 36310, BENTON HARBOR 49022, KALAMAZOO 49001, NASHVILLE 31639, SAINT
// JOSEPH 49085, SAINT JOSEPH 64501, SPRINGFIELD 56087, UNITED 15687.
void MakeFixture() {
    // SAINT JOSEPH lies in two states, BERRIEN county in two, United is the place of two rows and
    // 269 the area code of three, so a search on one of these alone has several matches. 49085
    // goes in before 49022, yet a search for MI shows 49022: equal states are ordered by city, not
    // by insertion.
    MakeZipDatabase("QRX.DBZ",
                    {
                        {"49085", "MI", "Saint Joseph", "SAINT JOSEPH", "BERRIEN", "269"},
                        {"49022", "MI", "Benton Harbor", "BENTON HARBOR", "BERRIEN", "269"},
                        {"64501", "MO", "Saint Joseph", "SAINT JOSEPH", "BUCHANAN", "816"},
                        {"49001", "MI", "Kalamazoo", "KALAMAZOO", "KALAMAZOO", "269"},
                        {"15687", "PA", "United", "UNITED", "WESTMORELAND", "724"},
                        {"56087", "MN", "United", "SPRINGFIELD", "BROWN", "507"},
                        {"31639", "GA", "Nashville", "NASHVILLE", "BERRIEN", "229"},
                        {"36310", "AL", "Abbeville", "ABBEVILLE", "HENRY", "334"},
                    });
    AddExtra("TAX.DBZ", "49085", "6%", "on the lake");
    AddMemo("MEMO.DBZ", "49085", "lake memo");
}

// The window shows BENTON HARBOR 49022 in City order when a case starts.
void StartOnBentonHarbor(Program& qrx) {
    // Start shows ABBEVILLE 36310, the first city, and one Page Down reaches 49022. A window that
    // kept its record can thus be told from one that went back to the first row. A failing ASSERT
    // leaves this helper only; the calling test runs on.
    qrx.Start();
    qrx.Key(key::PageDown);
    ASSERT_EQ(qrx.Boxes().zip, "49022");
}

screen::MenuItem& Item(Program& qrx, const char* name) { return *qrx.F().form.FindMenuItem(name); }

// One search and the state it leaves. `index` and `current` are kept apart because a failed check
// leaves them different: after "MI" in the quick search lblIndex still says City while the engine
// is already on STATE.
struct SearchCase {
    // Becomes the end of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    const char* item;
    const char* typed;  // the answer to the prompt; State and City: the state box
    const char* city;   // State and City only: the city box
    const char* zip;    // shown afterwards (49022: the window kept its record)
    const char* place;
    const char* index;    // lblIndex afterwards
    const char* current;  // the current index of QRXInfo afterwards
    const char* message;  // "" when none
};

// GoogleTest finds this through the argument's namespace and prints the case's name with a
// failure; without it the struct's raw bytes would be printed.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class Search : public ::testing::TestWithParam<SearchCase> {};

TEST_P(Search, ShowsTheRecordItsSeekReachesOrSaysItIsNotThere) {
    const SearchCase& c = GetParam();
    Program qrx;
    // Needs the Program first: the files are written by bare name into the folder it works in, and
    // they must be there before StartOnBentonHarbor opens them.
    MakeFixture();
    StartOnBentonHarbor(qrx);
    const Stored stored = StoredRows();
    std::vector<std::string> typed;
    if (std::string(c.item) == "mnuSearchStateCity") {
        qrx.F().txtState.SetText(c.typed);
        qrx.F().txtCity.SetText(c.city);
    } else {
        typed.push_back(c.typed);
    }
    const auto messages = Messages(Answering(qrx, typed, Item(qrx, c.item).Click));
    // The whole list is compared: an empty `message` demands that no message box came up, and a
    // second one after the expected message fails as well.
    EXPECT_EQ(messages, std::string(c.message).empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{c.message});
    EXPECT_EQ(qrx.Boxes().zip, c.zip);
    EXPECT_EQ(qrx.Boxes().place, c.place);
    EXPECT_EQ(qrx.Boxes().index, c.index);
    // The engine's index has changed even where the check failed and the label above kept City.
    EXPECT_EQ(qrx.P().engine.CurrentIndex(lookup::QRXInfo), c.current);
    EXPECT_EQ(qrx.Boxes().status, "");
    EXPECT_EQ(StoredRows(), stored) << "a search writes nothing";
}

// A seek stops at the first key not below the text. Zip code "4908" reaches 49085 and is accepted,
// as is city "Kala", while quick search "Benton, MI" reaches BENTON HARBOR and is refused because
// the city differs. Area code 270 lands on 334 and is refused. Past the end, zip code 99999 and
// city "zzz" give no message and change the label; area code 999 gives a message and leaves it.
// Quick search takes text without a comma as the state, hence ", MI"; county and place searches
// take it as the first part, hence "UNIT, ".
INSTANTIATE_TEST_SUITE_P(
    Searches, Search,
    ::testing::Values(SearchCase{"QuickCityAndState", "mnuSearchQuick", "saint joseph, mi", "",
                                 "49085", "Saint Joseph", "STATE", "STATE", ""},
                      SearchCase{"QuickNoBlankAfterTheComma", "mnuSearchQuick", "Saint Joseph,MI",
                                 "", "49085", "Saint Joseph", "STATE", "STATE", ""},
                      SearchCase{"QuickBlanksAround", "mnuSearchQuick", " saint joseph , mi ", "",
                                 "49085", "Saint Joseph", "STATE", "STATE", ""},
                      SearchCase{"QuickOtherState", "mnuSearchQuick", "saint joseph, mo", "",
                                 "64501", "Saint Joseph", "STATE", "STATE", ""},
                      SearchCase{"QuickAccentBlind", "mnuSearchQuick", "Saint Jos\xc3\xa8ph, Mi",
                                 "", "49085", "Saint Joseph", "STATE", "STATE", ""},
                      SearchCase{"QuickWithoutComma", "mnuSearchQuick", "MI", "", "49022",
                                 "Benton Harbor", "City", "STATE", ", MI not located"},
                      SearchCase{"QuickPartialCity", "mnuSearchQuick", "Benton, MI", "", "49022",
                                 "Benton Harbor", "City", "STATE", "BENTON, MI not located"},
                      SearchCase{"QuickPastTheEnd", "mnuSearchQuick", "springfield, zz", "",
                                 "49022", "Benton Harbor", "City", "STATE",
                                 "SPRINGFIELD, ZZ not located"},
                      SearchCase{"StateAndCityBoxes", "mnuSearchStateCity", "mo", " saint joseph ",
                                 "64501", "Saint Joseph", "STATE", "STATE", ""},
                      SearchCase{"StateAndCityEmptyBoxes", "mnuSearchStateCity", "", "", "36310",
                                 "Abbeville", "STATE", "STATE", ""},
                      SearchCase{"ZipCodePartial", "mnuSearchZipCode", "4908", "", "49085",
                                 "Saint Joseph", "ZIP", "ZIP", ""},
                      SearchCase{"ZipCodePastTheEnd", "mnuSearchZipCode", "99999", "", "49022",
                                 "Benton Harbor", "ZIP", "ZIP", ""},
                      SearchCase{"State", "mnuSearchState", "mi", "", "49022", "Benton Harbor",
                                 "STATE", "STATE", ""},
                      SearchCase{"CityPartial", "mnuSearchCity", "Kala", "", "49001", "Kalamazoo",
                                 "City", "City", ""},
                      SearchCase{"CityPastTheEnd", "mnuSearchCity", "zzz", "", "49022",
                                 "Benton Harbor", "City", "City", ""},
                      SearchCase{"StateAndCounty", "mnuSearchStateCounty", "berrien, mi", "",
                                 "49022", "Benton Harbor", "County", "County", ""},
                      SearchCase{"StateAndCountyWithoutComma", "mnuSearchStateCounty", "Berrien",
                                 "", "31639", "Nashville", "County", "County", ""},
                      SearchCase{"County", "mnuSearchCounty", "buchanan", "", "64501",
                                 "Saint Joseph", "County", "County", ""},
                      SearchCase{"PlaceName", "mnuSearchPlaceName", "united", "", "56087", "United",
                                 "Place", "Place", ""},
                      SearchCase{"PlaceNameAndState", "mnuSearchPlaceName", "united, pa", "",
                                 "15687", "United", "Place", "Place", ""},
                      SearchCase{"PlaceNamePartial", "mnuSearchPlaceName", "unit", "", "49022",
                                 "Benton Harbor", "City", "Place", "UNIT,  not located"},
                      SearchCase{"AreaCode", "mnuSearchAreaCode", "269", "", "49022",
                                 "Benton Harbor", "AreaCode", "AreaCode", ""},
                      SearchCase{"AreaCodeNobodyHas", "mnuSearchAreaCode", "999", "", "49022",
                                 "Benton Harbor", "City", "AreaCode", "999 not located"},
                      SearchCase{"AreaCodeBetweenTwo", "mnuSearchAreaCode", "270", "", "49022",
                                 "Benton Harbor", "City", "AreaCode", "270 not located"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Search, PromptsWithTheirLineBreaksAndTitles) {
    // State and City is left out because it asks nothing. Said is compared whole, so the line
    // break that ends the place name prompt and the one title among these count too.
    const std::vector<std::pair<const char*, Said>> prompts = {
        {"mnuSearchQuick",
         {"InputBox", "", "Enter your search as City, State\r\nFor example:  Saint Joseph, MI"}},
        {"mnuSearchZipCode", {"InputBox", "", "Find what zip code?"}},
        {"mnuSearchState", {"InputBox", "", "Find what state?"}},
        {"mnuSearchCity", {"InputBox", "", "Find What City?"}},
        {"mnuSearchStateCounty",
         {"InputBox", "Search State County",
          "Enter your search as County, State\r\nFor example:  Berrien, MI"}},
        {"mnuSearchCounty", {"InputBox", "", "Find what county?"}},
        {"mnuSearchPlaceName",
         {"InputBox", "", "Enter your search as Place Name\r\nFor example:      United\r\n"}},
        {"mnuSearchAreaCode", {"InputBox", "", "Search For Which Area Code? (ENTER Alone Aborts)"}},
    };
    Program qrx;
    MakeFixture();
    qrx.Start();
    const Shown before = qrx.Boxes();
    for (const auto& [item, prompt] : prompts) {
        // An empty answer ends the search: no index change, no message.
        EXPECT_EQ(Answering(qrx, {""}, Item(qrx, item).Click), std::vector<Said>{prompt}) << item;
        // The empty answer has to be noticed before the index is switched: a search that goes on
        // to a failed check leaves its own index current.
        EXPECT_EQ(qrx.P().engine.CurrentIndex(lookup::QRXInfo), "City") << item;
        EXPECT_EQ(qrx.Boxes(), before) << item;
    }
}

TEST(Search, ShowsTheRecordWithItsAdditionalDataAndMemo) {
    Program qrx;
    MakeFixture();
    // 49022 has neither additional data nor a memo, so the values expected below can have come
    // only with the search.
    StartOnBentonHarbor(qrx);
    Answering(qrx, {"saint joseph, mi"}, qrx.F().mnuSearchQuick.Click);
    EXPECT_EQ(qrx.Boxes(), (Shown{"49085", "SAINT JOSEPH", "MI", "BERRIEN", "Saint Joseph", "269",
                                  "6%", "on the lake", "", "STATE", "User:"}));
    EXPECT_EQ(TrimRight(lookup::CurrentMemo(qrx.P()).MemoText()), "lake memo");
}

struct FollowCase {
    const char* name;
    const char* item;
    const char* typed;
    // Shown by Page Down, Page Down, Page Up, Page Up: the zip code, or the status word.
    std::vector<std::string> shown;
};

void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }

class SearchThenMove : public ::testing::TestWithParam<FollowCase> {};

// The moves start from where the seek left the table, which after a failed search is not the
// record in the window. Each step is one key press in the index the search made current.
TEST_P(SearchThenMove, GoesOnFromTheTablePositionInTheSearchsOrder) {
    const FollowCase& c = GetParam();
    Program qrx;
    MakeFixture();
    StartOnBentonHarbor(qrx);
    Answering(qrx, {c.typed}, Item(qrx, c.item).Click);
    std::vector<std::string> shown;
    for (int k : {key::PageDown, key::PageDown, key::PageUp, key::PageUp}) {
        qrx.Key(k);
        // A move past the last row empties the boxes and sets the status word, so with an empty
        // zip box that word is recorded instead.
        shown.push_back(qrx.Boxes().zip.empty() ? qrx.Boxes().status : qrx.Boxes().zip);
    }
    EXPECT_EQ(shown, c.shown);
}

// In STATE order 49085 (MI, SAINT JOSEPH) is followed by 56087 (MN) and 64501 (MO). The county
// berrien starts at 31639 because GA sorts before MI, then goes through 49022 and 49085 by city.
// "unit" stopped at 56087, so Page Down gives 15687, the last place, then EOF, and Page Up comes
// back to 15687. 999 lies after the highest area code, 816: the table is already at its end, both
// Page Downs show EOF, and Page Up steps to 816 (64501) and then 724 (15687).
INSTANTIATE_TEST_SUITE_P(Searches, SearchThenMove,
                         ::testing::Values(FollowCase{"QuickInStateOrder",
                                                      "mnuSearchQuick",
                                                      "saint joseph, mi",
                                                      {"56087", "64501", "56087", "49085"}},
                                           FollowCase{"PlaceInPlaceOrder",
                                                      "mnuSearchPlaceName",
                                                      "saint joseph",
                                                      {"64501", "56087", "64501", "49085"}},
                                           FollowCase{"CountyInCountyOrder",
                                                      "mnuSearchCounty",
                                                      "berrien",
                                                      {"49022", "49085", "49022", "31639"}},
                                           FollowCase{"AreaCodeInAreaCodeOrder",
                                                      "mnuSearchAreaCode",
                                                      "269",
                                                      {"49001", "49085", "49001", "49022"}},
                                           // The check failed on United MN, where the table stays.
                                           FollowCase{"AfterAFailedCheck",
                                                      "mnuSearchPlaceName",
                                                      "unit",
                                                      {"15687", "EOF", "15687", "56087"}},
                                           FollowCase{"AfterASeekPastTheEnd",
                                                      "mnuSearchAreaCode",
                                                      "999",
                                                      {"EOF", "EOF", "64501", "15687"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The seek ran past the end: the window shows again the row it showed last, even when the
// boxes were emptied and a failed check had read another row meanwhile.
TEST(Search, PastTheEndShowsTheRowShownLastAgain) {
    Program qrx;
    MakeFixture();
    StartOnBentonHarbor(qrx);
    Answering(qrx, {"unit"}, qrx.F().mnuSearchPlaceName.Click);  // reads United MN, not shown
    // The boxes no longer hold a zip code now, so the row to go back to must be remembered
    // elsewhere than in them.
    qrx.F().cmdClear.Click();
    Answering(qrx, {"zzz"}, qrx.F().mnuSearchCity.Click);
    EXPECT_EQ(qrx.Boxes(), (Shown{"49022", "BENTON HARBOR", "MI", "BERRIEN", "Benton Harbor", "269",
                                  "", "", "", "City", "User:"}));
    // It is the row shown again: Update writes it.
    qrx.F().txtNotes.SetText("written");
    Answering(qrx, {}, qrx.F().mnuEdit.Click);
    // 49022 had no TAXinfo row before, so Update adds one at the end, with the user field and both
    // holds blank; the row of 49085 stays as it was.
    EXPECT_EQ(StoredRows().extras,
              (std::vector<std::string>{"49085|6%|on the lake||", "49022||written||"}));
}

TEST(Search, ShortcutsOpenQuickSearchAndPlaceName) {
    Program qrx;
    MakeFixture();
    StartOnBentonHarbor(qrx);
    // The answer is queued before the shortcut is pressed, because the prompt has to find it
    // waiting while Key runs.
    qrx.View().TypeText("kalamazoo, mi");
    qrx.View().PressKey(key::Enter);
    qrx.Key('S', screen::CtrlMask);
    EXPECT_EQ(qrx.Boxes().zip, "49001");
    qrx.View().TypeText("united, pa");
    qrx.View().PressKey(key::Enter);
    // The state matters here: "united" alone would stop at 56087, the Minnesota row.
    qrx.Key(key::F1, screen::ShiftMask);
    EXPECT_EQ(qrx.Boxes().zip, "15687");
}

}  // namespace
}  // namespace lookuptest
