// The radius search, the Nearby Table and Distance To on a headless view: the near list's
// rows, its keys and mouse, what Enter and Esc leave in the main window, the messages for a
// bad answer, an unknown centre, a centre without coordinates and a database without any.

#include "lookup/Near.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "lookup/Reports.h"
#include "tests/lookup/Scenario.h"
#include "tests/support/Process.h"
#include "zipdb/Coordinates.h"

namespace lookuptest {
namespace {

namespace key = screen::key;

// City order: BENTON HARBOR 49022, CHICAGO 60601, NOWHERE 99999, SAINT JOSEPH 49085.
// 99999 has no coordinates.
void MakeFixture(bool withCoordinates = true) {
    MakeZipDatabase("QRX.DBZ",
                    {
                        {"49085", "MI", "Saint Joseph", "SAINT JOSEPH", "BERRIEN", "269"},
                        {"49022", "MI", "Benton Harbor", "BENTON HARBOR", "BERRIEN", "269"},
                        {"60601", "IL", "Chicago", "CHICAGO", "COOK", "312"},
                        {"99999", "ZZ", "Nowhere", "NOWHERE", "NONE", "000"},
                    });
    AddExtra("TAX.DBZ", "49085", "6%", "on the lake");
    if (!withCoordinates) return;
    zipdb::WriteCoordinates("QRX.DBZ", {{"49085", {42.064, -86.4783}, 4},
                                        {"49022", {42.1105, -86.4296}, 4},
                                        {"60601", {41.8858, -87.6181}, 4}});
}

// A list's rows as the user sees them: "zip|distance|city|state|county|user".
std::vector<std::string> ListRows(Program& qrx) {
    std::vector<std::string> rows;
    const screen::ListRows* source = qrx.P().frmNear.lstNear.Rows();
    for (std::size_t i = 0; source && i < source->Count(); ++i) {
        const std::vector<std::string> c = source->Cells(i);
        rows.push_back(c[1] + "|" + c[0] + "|" + c[2] + "|" + c[3] + "|" + c[4] + "|" + c[5]);
    }
    return rows;
}

// Opens the near list with `answer` typed into its prompt.
void OpenList(Program& qrx, std::string_view answer) {
    qrx.View().TypeText(answer);
    qrx.View().PressKey(key::Enter);
    qrx.F().mnuSearchNear.Click();
}

// The list opened with "49085, 100", from the window on BENTON HARBOR in City order.
class NearList : public ::testing::Test {
protected:
    void SetUp() override {
        MakeFixture();
        qrx.Start();
        ASSERT_EQ(qrx.Boxes().zip, "49022");
        OpenList(qrx, "49085, 100");
        ASSERT_TRUE(qrx.P().frmNear.form.Visible());
    }
    Program qrx;
};

TEST_F(NearList, HoldsTheZipCodesWithinTheDistanceNearestFirstTheCentreFirst) {
    EXPECT_EQ(ListRows(qrx), (std::vector<std::string>{"49085|0.0|SAINT JOSEPH|MI|BERRIEN|6%",
                                                       "49022|4.1|BENTON HARBOR|MI|BERRIEN|",
                                                       "60601|59.8|CHICAGO|IL|COOK|"}));
    qrx.Continue();
    EXPECT_TRUE(qrx.OnScreen("Within 100 miles of 49085 Saint Joseph, MI: 3 zip codes"));
    EXPECT_TRUE(qrx.OnScreen("Miles Zip Code"));
    EXPECT_EQ(qrx.App().ActiveForm(), &qrx.P().frmNear.form);
}

TEST_F(NearList, EnterShowsTheRowInTheMainWindowInTheCurrentIndex) {
    qrx.Key(key::Down);
    qrx.Key(key::Down);
    qrx.Key(key::Enter);
    EXPECT_FALSE(qrx.P().frmNear.form.Visible());
    EXPECT_EQ(qrx.Boxes().zip, "60601");
    EXPECT_EQ(qrx.Boxes().index, "City");
    EXPECT_EQ(qrx.P().engine.CurrentIndex(lookup::QRXInfo), "City");
    qrx.Key(key::PageDown);  // goes on in City order
    EXPECT_EQ(qrx.Boxes().zip, "99999");
}

TEST_F(NearList, ADoubleClickShowsTheRowClicked) {
    qrx.Continue();
    qrx.Dispatch(screen::MouseEvent(7, 10));
    qrx.Dispatch(screen::DoubleClickEvent(7, 10));
    EXPECT_FALSE(qrx.P().frmNear.form.Visible());
    EXPECT_EQ(qrx.Boxes().zip, "49085");
    EXPECT_EQ(qrx.Boxes().tax, "6%");
}

TEST_F(NearList, EscapeLeavesTheMainWindowAsItWas) {
    const Shown before = qrx.Boxes();
    qrx.Key(key::End);
    qrx.Key(key::Escape);
    EXPECT_FALSE(qrx.P().frmNear.form.Visible());
    EXPECT_EQ(qrx.Boxes(), before);
    qrx.Key(key::PageDown);  // the table still stands on BENTON HARBOR
    EXPECT_EQ(qrx.Boxes().zip, "60601");
}

// The list is asked again after other programs changed the database: a row deleted (the
// same file), then a new database put in its place (another file). Each list is what the
// file named QRX.DBZ holds at the time it is asked.
TEST_F(NearList, AskedAgainAfterAnotherProgramChangedOrReplacedTheDatabase) {
    qrx.Key(key::Escape);
    {
        zipdb::Engine other;
        other.OpenTable("QRX.DBZ", "QRXInfo", 1, zipdb::QRXInfoLayout());
        other.SetIndex(1, "ZIP");
        other.SeekEqual(1, {"60601"});
        ASSERT_FALSE(other.AtEnd(1));
        other.Delete(1);
    }
    OpenList(qrx, "49085, 100");
    EXPECT_EQ(ListRows(qrx), (std::vector<std::string>{"49085|0.0|SAINT JOSEPH|MI|BERRIEN|6%",
                                                       "49022|4.1|BENTON HARBOR|MI|BERRIEN|"}));
    qrx.Key(key::Escape);

    std::filesystem::create_directory("NEW");
    MakeZipDatabase("NEW\\QRX.DBZ",
                    {{"49085", "MI", "Saint Joseph", "SAINT JOSEPH", "BERRIEN", "269"},
                     {"60601", "IL", "Chicago", "CHICAGO", "COOK", "312"}});
    zipdb::WriteCoordinates("NEW/QRX.DBZ",
                            {{"49085", {42.064, -86.4783}, 4}, {"60601", {41.8858, -87.6181}, 4}});
    std::filesystem::rename("NEW/QRX.DBZ", "QRX.DBZ");
    OpenList(qrx, "49085, 100");
    EXPECT_EQ(ListRows(qrx), (std::vector<std::string>{"49085|0.0|SAINT JOSEPH|MI|BERRIEN|6%",
                                                       "60601|59.8|CHICAGO|IL|COOK|"}));
}

struct AnswerCase {
    const char* name;
    bool withCoordinates;
    std::vector<std::string> typed;
    const char* message;  // how the one message box starts
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class NearAnswers : public ::testing::TestWithParam<AnswerCase> {};

const char* const kBad = "Type a zip code, a comma and a distance, for example:  49085, 25";

TEST_P(NearAnswers, SayWhatIsWrongAndOpenNoList) {
    const AnswerCase& c = GetParam();
    Program qrx;
    MakeFixture(c.withCoordinates);
    qrx.Start();
    const Shown before = qrx.Boxes();
    for (screen::MenuItem* item : {&qrx.F().mnuSearchNear, &qrx.F().mnuReportsNearby}) {
        testsupport::ScopedEnv printer("QRX_PRINTER", (qrx.Dir() / "report.prn").string());
        const std::vector<std::string> messages = Messages(Answering(qrx, c.typed, item->Click));
        ASSERT_EQ(messages.size(), 1u) << item->name;
        std::string text = messages[0];  // its lines joined again
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
            text.replace(at, 2, " ");
        EXPECT_TRUE(text.starts_with(c.message)) << item->name << ": " << text;
        EXPECT_FALSE(qrx.P().frmNear.form.Visible());
        EXPECT_FALSE(std::filesystem::exists(qrx.Dir() / "report.prn"));
    }
    EXPECT_EQ(qrx.Boxes(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Near, NearAnswers,
    ::testing::Values(
        AnswerCase{"NoComma", true, {"49085 25"}, kBad},
        AnswerCase{"NoDistance", true, {"49085,"}, kBad},
        AnswerCase{"NoZipCode", true, {" , 25"}, kBad},
        AnswerCase{"NotANumber", true, {"49085, far"}, kBad},
        AnswerCase{"Negative", true, {"49085, -5"}, kBad},
        AnswerCase{"OtherUnit", true, {"49085, 25 furlongs"}, kBad},
        AnswerCase{"UnknownCentre", true, {"12345, 25"}, "12345 not located"},
        AnswerCase{"CentreWithoutCoordinates", true, {"99999, 25"}, "99999 has no coordinates"},
        AnswerCase{"NoCoordinateTable", false, {}, zipdb::HowToAddCoordinates}));

TEST(Near, AnswersAreParsedWithMilesByDefault) {
    struct Case {
        const char* typed;
        const char* zip;
        double distance;
        zipdb::DistanceUnit unit;
    } const cases[] = {
        {"49085, 25", "49085", 25, zipdb::DistanceUnit::Miles},
        {" 49085 ,2.5 ", "49085", 2.5, zipdb::DistanceUnit::Miles},
        {"49085, 40 km", "49085", 40, zipdb::DistanceUnit::Kilometres},
        {"49085,40KM", "49085", 40, zipdb::DistanceUnit::Kilometres},
        {"49085, 0", "49085", 0, zipdb::DistanceUnit::Miles},
    };
    for (const Case& c : cases) {
        const auto q = lookup::ParseNearAnswer(c.typed);
        ASSERT_TRUE(q) << c.typed;
        EXPECT_EQ(q->zipCode, c.zip);
        EXPECT_EQ(q->distance, c.distance) << c.typed;
        EXPECT_EQ(q->unit, c.unit) << c.typed;
    }
    for (const char* bad : {"49085", "49085, inf", "49085, nan", "49085, 1e999", "49085, 25 km x"})
        EXPECT_FALSE(lookup::ParseNearAnswer(bad)) << bad;
}

TEST(Near, KilometresAndARadiusOfZero) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    OpenList(qrx, "60601, 0");
    EXPECT_EQ(ListRows(qrx), std::vector<std::string>{"60601|0.0|CHICAGO|IL|COOK|"});
    EXPECT_EQ(qrx.P().frmNear.lblNearTitle.Caption(),
              "Within 0 miles of 60601 Chicago, IL: 1 zip code");
    qrx.Key(key::Escape);
    OpenList(qrx, "49085, 10 km");
    EXPECT_EQ(ListRows(qrx), (std::vector<std::string>{"49085|0.0|SAINT JOSEPH|MI|BERRIEN|6%",
                                                       "49022|6.5|BENTON HARBOR|MI|BERRIEN|"}));
    EXPECT_EQ(qrx.P().frmNear.lblNearTitle.Caption(),
              "Within 10 km of 49085 Saint Joseph, MI: 2 zip codes");
}

// 2,400 zip codes on a grid around the centre: the list opens with its rows read only as
// they are shown, and scrolls to both ends; its rows are then those of a look at every zip
// code, in the order of their distances (equal distances in zip code order).
TEST(Near, ARadiusOfThousandsOfRowsOpensAndScrolls) {
    Program qrx;
    std::vector<ZipRow> rows;
    std::vector<zipdb::ZipPoint> points;
    for (int i = 0; i < 2400; ++i) {
        char zip[6];
        std::snprintf(zip, sizeof zip, "%05d", 10000 + i);
        rows.push_back({zip, "MI", "Grid", std::string("GRID ") + zip, "KENT", "616"});
        points.push_back({zip, {30.0 + (i / 60) * 0.4, -110.0 + (i % 60) * 0.8}, 4});
    }
    MakeZipDatabase("QRX.DBZ", rows);
    zipdb::WriteCoordinates("QRX.DBZ", points);
    qrx.Start();
    OpenList(qrx, "10830, 3000");
    const screen::ListBox& list = qrx.P().frmNear.lstNear;
    ASSERT_EQ(list.RowCount(), 2400u);
    EXPECT_EQ(qrx.P().frmNear.lblNearTitle.Caption().find("Within 3000 miles of 10830 Grid, MI"),
              0u);
    qrx.Continue();
    EXPECT_TRUE(qrx.OnScreen("10830"));
    qrx.Key(key::PageDown);
    EXPECT_EQ(list.CurrentRow(), std::size_t(list.ShownRows()));
    qrx.Key(key::End);
    EXPECT_EQ(list.CurrentRow(), 2399u);
    qrx.Dispatch(screen::WheelEvent(10, 20, -3));
    EXPECT_EQ(list.CurrentRow(), 2399u);
    EXPECT_EQ(list.TopRow(), 2400u - list.ShownRows() - 3);
    qrx.Key(key::Home);
    std::vector<std::pair<double, std::string>> scan;
    for (const zipdb::ZipPoint& p : points)
        if (p.zipCode != "10830")
            scan.emplace_back(zipdb::GreatCircleKm(points[830].point, p.point), p.zipCode);
    std::sort(scan.begin(), scan.end());
    std::vector<std::string> expected = {"10830"}, listed;
    for (const auto& [km, zip] : scan) expected.push_back(zip);
    const auto& near = dynamic_cast<const lookup::NearRows&>(*list.Rows());
    for (std::size_t row = 0; row < near.Count(); ++row) listed.push_back(near.ZipCode(row));
    EXPECT_EQ(listed, expected);
    // Every row with its own zip code's place, those read with the screenfuls shown so far
    // and the rest, from the last back to the first.
    const screen::ListRows& source = *list.Rows();
    for (std::size_t i = source.Count(); i-- > 0;) {
        const std::vector<std::string> c = source.Cells(i);
        ASSERT_EQ(c[2], "GRID " + c[1]) << "row " << i;
    }
    qrx.Key(key::Enter);
    EXPECT_EQ(qrx.Boxes().zip, "10830");
}

// A zip code with coordinates but no row (deleted since the build) is neither listed nor
// counted, over a short distance and over a long one (where the check is read for the whole
// file before the prompt).
TEST(Near, AZipCodeWithoutARowIsNeitherListedNorCounted) {
    for (const char* answer : {"49085, 100", "49085, 3000"}) {
        Program qrx;
        MakeFixture(false);
        zipdb::WriteCoordinates("QRX.DBZ", {{"49085", {42.064, -86.4783}, 4},
                                            {"49022", {42.1105, -86.4296}, 4},
                                            {"49023", {42.1, -86.45}, 4},  // no row
                                            {"60601", {41.8858, -87.6181}, 4}});
        qrx.Start();
        OpenList(qrx, answer);
        ASSERT_TRUE(qrx.P().frmNear.form.Visible()) << answer;
        EXPECT_EQ(ListRows(qrx), (std::vector<std::string>{"49085|0.0|SAINT JOSEPH|MI|BERRIEN|6%",
                                                           "49022|4.1|BENTON HARBOR|MI|BERRIEN|",
                                                           "60601|59.8|CHICAGO|IL|COOK|"}))
            << answer;
        EXPECT_NE(qrx.P().frmNear.lblNearTitle.Caption().find(": 3 zip codes"), std::string::npos)
            << answer;
    }
}

TEST(Near, NearbyTablePrintsTheRowsOfTheList) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    testsupport::ScopedEnv printer("QRX_PRINTER", (qrx.Dir() / "report.prn").string());
    const Shown before = qrx.Boxes();
    Answering(qrx, {"49085, 100"}, qrx.F().mnuReportsNearby.Click);
    const std::string printed = ReadFile(qrx.Dir() / "report.prn");
    EXPECT_NE(printed.find("Within 100 miles of 49085 Saint Joseph, MI: 3 zip codes\n"),
              std::string::npos);
    EXPECT_NE(printed.find("   59.8 60601      CHICAGO"), std::string::npos) << printed;
    EXPECT_NE(printed.find("***** End of Report *****\n\f\n"), std::string::npos);
    EXPECT_EQ(qrx.Boxes(), before);
}

TEST(Near, DistanceToMeasuresFromTheWindowsRecord) {
    Program qrx;
    MakeFixture();
    qrx.Start();
    Answering(qrx, {"49085"}, qrx.F().mnuSearchZipCode.Click);
    ASSERT_EQ(qrx.Boxes().zip, "49085");
    struct Case {
        const char* typed;
        const char* message;
    } const cases[] = {
        {"60601", "49085 Saint Joseph, MI to 60601 Chicago, IL: 59.8 miles (96.3 km)"},
        {" 49085 ", "49085 Saint Joseph, MI to 49085 Saint Joseph, MI: 0.0 miles (0.0 km)"},
        {"99999", "99999 has no coordinates"},
        {"12345", "12345 not located"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Messages(Answering(qrx, {c.typed}, qrx.F().mnuSearchDistance.Click)),
                  std::vector<std::string>{c.message});
    // From a record without coordinates; and from a database without any.
    Answering(qrx, {"99999"}, qrx.F().mnuSearchZipCode.Click);
    EXPECT_EQ(Messages(Answering(qrx, {"60601"}, qrx.F().mnuSearchDistance.Click)),
              std::vector<std::string>{"99999 has no coordinates"});
}

TEST(Near, DistanceToWithoutCoordinatesSaysHowToAddThem) {
    Program qrx;
    MakeFixture(false);
    qrx.Start();
    const auto said = Answering(qrx, {}, qrx.F().mnuSearchDistance.Click);
    ASSERT_EQ(said.size(), 1u) << "no prompt";
    EXPECT_EQ(said[0].text.substr(0, 40), std::string(zipdb::HowToAddCoordinates).substr(0, 40));
}

}  // namespace
}  // namespace lookuptest
