// The four listings from small tables of records to printed lines, compared with the
// expected files of this folder: headers, rows, the previous-row tests, page breaks and end
// lines.

#include "lookup/print/Listings.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/lookup/print/Golden.h"

namespace {

using printtest::Extra;
using printtest::Zip;
using namespace std::chrono;

constexpr year_month_day kDate{year(1994), month(4), day(13)};

std::string Numbered(const char* prefix, int n, const char* format = "%02d") {
    char digits[16];
    std::snprintf(digits, sizeof digits, format, n);
    return prefix + std::string(digits);
}

TEST(Listings, DateIsMonthDayYear) {
    EXPECT_EQ(print::DateText(kDate), "04-13-1994");
    EXPECT_EQ(print::DateText(year_month_day{year(2031), month(12), day(1)}), "12-01-2031");
    EXPECT_TRUE(print::Today().ok());
}

// 60 rows: page one holds the four header lines and 51 rows. Cities that differ only in
// case make two rows (the City test is exact); repeated records of one city make one.
TEST(Listings, AreaCodeTable) {
    std::vector<zipdb::ZipRecord> records{
        Zip("49079", "MI", "Paw Paw", "Paw Paw", "Van Buren", "269"),
        Zip("49079", "MI", "Paw Paw Lake", "PAW PAW", "Van Buren", "269"),
    };
    for (int i = 1; i <= 58; ++i) {
        const std::string town = Numbered("Town ", i);
        const int copies = i == 10 ? 3 : 1;
        for (int copy = 0; copy < copies; ++copy) {
            records.push_back(Zip(Numbered("49", 100 + i, "%03d"), "MI",
                                  Numbered("Place ", copy, "%d"), town,
                                  i % 2 ? "Berrien" : "Kalamazoo", "269"));
        }
    }
    print::PrintedLines printer;
    print::AreaCodeTable table(printer, "269", kDate);
    table.PrintHeader();
    for (const zipdb::ZipRecord& zip : records) table.PrintRecord(zip);
    table.PrintEnd();
    printtest::ExpectGolden(printer.Lines(), "area-code-269.txt");
}

// 'berrien, mi': one row per city and zip code (case ignored), the user field cut to 13
// characters, 50 rows a page.
TEST(Listings, StateCountyTable) {
    const char* cities[] = {"Benton Harbor", "Saint Joseph", "Niles",      "Buchanan",
                            "Bridgman",      "Coloma",       "Watervliet", "Berrien Springs",
                            "Eau Claire",    "Galien",       "Three Oaks", "New Buffalo"};
    std::vector<std::pair<zipdb::ZipRecord, zipdb::ExtraRecord>> records;
    for (int i = 0; i < 53; ++i) {
        const std::string zipCode = std::to_string(49001 + i);
        const std::string city = cities[i % 12];
        const std::string tax = i % 3 == 0 ? "Exempt" : i % 3 == 1 ? "Sales tax 6% since 1994" : "";
        records.push_back({Zip(zipCode, "MI", city, city, "Berrien", "269"), Extra(tax)});
        if (i == 2) {  // the same city and zip code again: no row
            records.push_back(
                {Zip(zipCode, "MI", "Other place", city, "Berrien", "269"), Extra("")});
        }
        if (i == 5) {  // another city of the same zip code: a row
            records.push_back(
                {Zip(zipCode, "MI", "Shoreham", "Shoreham", "Berrien", "269"), Extra("Village")});
        }
        if (i == 7) {  // the city again in capitals: no row
            records.push_back(
                {Zip(zipCode, "mi", "x", "BERRIEN SPRINGS", "BERRIEN", "269"), Extra("")});
        }
    }
    print::PrintedLines printer;
    print::StateCountyTable table(printer, "BERRIEN", "MI");
    table.PrintHeader();
    for (const auto& [zip, extra] : records) table.PrintRecord(zip, extra);
    table.PrintEnd();
    printtest::ExpectGolden(printer.Lines(), "state-county-berrien-mi.txt");
}

// 'mi': 52 rows a page whatever notes lines were printed; notes in full from position 34.
TEST(Listings, StateTable) {
    std::vector<std::pair<zipdb::ZipRecord, zipdb::ExtraRecord>> records;
    for (int i = 0; i < 60; ++i) {
        const std::string city = Numbered("City ", i / 3);
        const std::string zipCode = std::to_string(48001 + i);
        std::string notes;
        if (i == 2) notes = "Seasonal office";
        if (i == 4) notes = "    ";  // blank: no notes line
        if (i == 30) notes = "  Call ahead: closed on Saturdays and on every public holiday";
        records.push_back(
            {Zip(zipCode, "MI", city, city, "Wayne", i % 4 ? "313" : "734"), Extra("", notes)});
        if (i == 10)
            records.push_back({Zip(zipCode, "MI", "again", city, "Wayne", "313"), Extra("")});
    }
    print::PrintedLines printer;
    print::StateTable table(printer, "MI");
    table.PrintHeader();
    for (const auto& [zip, extra] : records) table.PrintRecord(zip, extra);
    table.PrintEnd();
    printtest::ExpectGolden(printer.Lines(), "state-mi.txt");
}

// 'saint joseph, mi': one row per zip code, the user field cut to 44 characters; after the
// page break the header shows the county of the record just printed.
TEST(Listings, StateCityTable) {
    std::vector<std::pair<zipdb::ZipRecord, zipdb::ExtraRecord>> records;
    for (int i = 0; i < 55; ++i) {
        const std::string zipCode = std::to_string(49085 + i);
        const char* county = i < 49 ? "Berrien" : "Van Buren";
        const char* tax = i == 1
                              ? "Sales tax 6%, use tax 6%, county lodging tax 5% of the room rate"
                          : i % 2 ? "Exempt"
                                  : "";
        records.push_back(
            {Zip(zipCode, "MI", "Saint Joseph", "Saint Joseph", county, "269"), Extra(tax)});
        if (i == 3) {
            records.push_back(
                {Zip(zipCode, "MI", "Shoreham", "SAINT JOSEPH", county, "269"), Extra("")});
        }
    }
    print::PrintedLines printer;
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

}  // namespace
