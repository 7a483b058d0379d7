// The four listings from small tables of records to printed lines, compared with the
// expected files of this folder: headers, rows, the previous-row tests, page breaks and end
// lines.

#include "lookup/print/Listings.h"

#include <gtest/gtest.h>

#include "tests/lookup/print/Golden.h"

namespace {

using namespace std::chrono;

constexpr year_month_day kDate{year(1994), month(4), day(13)};

TEST(Listings, DateIsMonthDayYear) {
    EXPECT_EQ(print::DateText(kDate), "04-13-1994");
    EXPECT_EQ(print::DateText(year_month_day{year(2031), month(12), day(1)}), "12-01-2031");
    EXPECT_TRUE(print::Today().ok());
}

// 60 rows: page one holds the four header lines and 51 rows. Cities that differ only in
// case make two rows (the City test is exact); repeated records of one city make one.
TEST(Listings, AreaCodeTable) {
    print::PrintedLines printer;
    print::AreaCodeTable table(printer, "269", kDate);
    table.PrintHeader();
    for (const auto& [zip, extra] : printtest::AreaCode269Entries()) table.PrintRecord(zip);
    table.PrintEnd();
    printtest::ExpectGolden(printer.Lines(), "area-code-269.txt");
}

// 'berrien, mi': one row per city and zip code (case ignored), the user field cut to 13
// characters, 50 rows a page.
TEST(Listings, StateCountyTable) {
    print::PrintedLines printer;
    print::StateCountyTable table(printer, "BERRIEN", "MI");
    table.PrintHeader();
    for (const auto& [zip, extra] : printtest::BerrienEntries()) table.PrintRecord(zip, extra);
    table.PrintEnd();
    printtest::ExpectGolden(printer.Lines(), "state-county-berrien-mi.txt");
}

// 'mi': 52 rows a page whatever notes lines were printed; notes in full from position 34.
TEST(Listings, StateTable) {
    print::PrintedLines printer;
    print::StateTable table(printer, "MI");
    table.PrintHeader();
    for (const auto& [zip, extra] : printtest::MichiganEntries()) table.PrintRecord(zip, extra);
    table.PrintEnd();
    printtest::ExpectGolden(printer.Lines(), "state-mi.txt");
}

// 'saint joseph, mi': one row per zip code, the user field cut to 44 characters; after the
// page break the header shows the county of the record just printed.
TEST(Listings, StateCityTable) {
    print::PrintedLines printer;
    const printtest::Entries records = printtest::SaintJosephEntries();
    print::StateCityTable table(printer, "SAINT JOSEPH", records.front().first.County(), "MI");
    table.PrintHeader();
    for (const auto& [zip, extra] : records) table.PrintRecord(zip, extra);
    table.PrintEnd();
    printtest::ExpectGolden(printer.Lines(), "state-city-saint-joseph-mi.txt");
}

// A city the state lacks: the header, with a blank county, and the form feed.
TEST(Listings, StateCityTableOfAMissingCity) {
    print::PrintedLines printer;
    print::StateCityTable table(printer, "NOWHERE", "", "MI");
    table.PrintHeader();
    table.PrintEnd();
    printtest::ExpectGolden(printer.Lines(), "state-city-not-found.txt");
}

// 60 zip codes within 3000 miles: 52 rows a page under the six header lines, the distance
// right-aligned, long fields cut to their columns, the end line after the last row.
TEST(Listings, NearbyTable) {
    print::PrintedLines printer;
    print::NearbyTable table(printer, "Within 3000 miles of 49085 Saint Joseph, MI: 60 zip codes",
                             "Miles", "User:");
    table.PrintHeader();
    for (int i = 0; i < 60; ++i) {
        const std::string zip = std::to_string(49085 + i);
        table.PrintRow(
            {print::NearbyRow{i == 0 ? "0.0" : std::to_string(i * 49) + ".7", zip,
                              i == 1 ? "A CITY NAME OF TWENTY-FIVE" : "SAINT JOSEPH", "MI",
                              i == 2 ? "A COUNTY LONGER THAN ITS COLUMN" : "BERRIEN",
                              i == 0 ? "6% and more than ten" : ""}});
    }
    table.PrintEnd();
    printtest::ExpectGolden(printer.Lines(), "nearby-49085.txt");
}

}  // namespace
