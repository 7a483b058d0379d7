/*
 * Builds fixed sets of postal records for the printer tests and checks printed lines against
 * expected text files. The record builders use only loop counters and literals, so each call gives
 * the same records in the same order, which the expected files rely on. A comparison runs from
 * ExpectGolden through GoldenLines to GoldenText, which reads the whole file. Failures are
 * reported through non-fatal gtest checks, so the calling test carries on after one.
 */
#include "tests/lookup/print/Golden.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "lookup/print/SingleEntry.h"

namespace printtest {

zipdb::ZipRecord Zip(std::string_view zipCode, std::string_view state, std::string_view area,
                     std::string_view city, std::string_view county, std::string_view areaCode) {
    zipdb::ZipRecord zip;
    zip.SetZipCode(zipCode);
    zip.SetState(state);
    zip.SetArea(area);
    zip.SetCity(city);
    zip.SetCounty(county);
    zip.SetAreaCode(areaCode);
    return zip;
}

zipdb::ExtraRecord Extra(std::string_view taxNum, std::string_view notes) {
    zipdb::ExtraRecord extra;
    extra.SetTaxNum(taxNum);
    extra.SetNotes(notes);
    return extra;
}

namespace {

// The format must take exactly one int. The buffer holds 15 characters and a terminator, and
// snprintf cuts off longer output. Numbered("49", 101, "%03d") gives "49101".
std::string Numbered(const char* prefix, int n, const char* format = "%02d") {
    char digits[16];
    std::snprintf(digits, sizeof digits, format, n);
    return prefix + std::string(digits);
}

}  // namespace

// Cities that differ only in case make two rows (the City test is exact); repeated records
// of one city make one.
Entries AreaCode269Entries() {
    // Both records share zip code and county, so only the case of the city sets their rows apart.
    // With the 58 towns below they make the 60 cities.
    Entries records{
        {Zip("49079", "MI", "Paw Paw", "Paw Paw", "Van Buren", "269"), Extra("")},
        {Zip("49079", "MI", "Paw Paw Lake", "PAW PAW", "Van Buren", "269"), Extra("")},
    };
    for (int i = 1; i <= 58; ++i) {
        const std::string town = Numbered("Town ", i);
        // Town 10 is stored three times, as Place 0, 1 and 2 under zip code 49110, so the set
        // holds 62 records for 60 cities.
        const int copies = i == 10 ? 3 : 1;
        for (int copy = 0; copy < copies; ++copy) {
            records.push_back(
                {Zip(Numbered("49", 100 + i, "%03d"), "MI", Numbered("Place ", copy, "%d"), town,
                     i % 2 ? "Berrien" : "Kalamazoo", "269"),
                 Extra("")});
        }
    }
    return records;
}

Entries BerrienEntries() {
    const char* cities[] = {"Benton Harbor", "Saint Joseph", "Niles",      "Buchanan",
                            "Bridgman",      "Coloma",       "Watervliet", "Berrien Springs",
                            "Eau Claire",    "Galien",       "Three Oaks", "New Buffalo"};
    Entries records;
    for (int i = 0; i < 53; ++i) {
        const std::string zipCode = std::to_string(49001 + i);
        const std::string city = cities[i % 12];
        // The tax text cycles through three values by i. The extra records below reuse it, which
        // keeps the additional data the same for each zip code.
        const std::string tax = i % 3 == 0 ? "Exempt" : i % 3 == 1 ? "Sales tax 6% since 1994" : "";
        records.push_back({Zip(zipCode, "MI", city, city, "Berrien", "269"), Extra(tax)});
        if (i == 2) {  // the same city and zip code again: no row
            records.push_back(
                {Zip(zipCode, "MI", "Other place", city, "Berrien", "269"), Extra(tax)});
        }
        if (i == 5) {  // another city of the same zip code: a row
            records.push_back(
                {Zip(zipCode, "MI", "Shoreham", "Shoreham", "Berrien", "269"), Extra(tax)});
        }
        if (i == 7) {  // the city again in capitals: no row
            records.push_back(
                {Zip(zipCode, "mi", "x", "BERRIEN SPRINGS", "BERRIEN", "269"), Extra(tax)});
        }
    }
    return records;
}

Entries MichiganEntries() {
    Entries records;
    for (int i = 0; i < 60; ++i) {
        // Integer division gives three consecutive zip codes to each city: i = 0 to 2 are City 00
        // with 48001 to 48003, and i = 57 to 59 are City 19.
        const std::string city = Numbered("City ", i / 3);
        const std::string zipCode = std::to_string(48001 + i);
        std::string notes;
        if (i == 2) notes = "Seasonal office";
        if (i == 4) notes = "    ";  // blank: no notes line
        if (i == 30) notes = "  Call ahead: closed on Saturdays and on every public holiday";
        records.push_back(
            {Zip(zipCode, "MI", city, city, "Wayne", i % 4 ? "313" : "734"), Extra("", notes)});
        if (i == 10)  // the same city and zip code again: no row
            records.push_back({Zip(zipCode, "MI", "again", city, "Wayne", "313"), Extra("")});
    }
    return records;
}

Entries SaintJosephEntries() {
    Entries records;
    for (int i = 0; i < 55; ++i) {
        const std::string zipCode = std::to_string(49085 + i);
        // The county changes within one city: 49085 to 49133 are in Berrien, the last six, 49134
        // to 49139, in Van Buren.
        const char* county = i < 49 ? "Berrien" : "Van Buren";
        // The test for 1 has to come first, since 1 is odd and would otherwise get "Exempt".
        const char* tax = i == 1
                              ? "Sales tax 6%, use tax 6%, county lodging tax 5% of the room rate"
                          : i % 2 ? "Exempt"
                                  : "";
        records.push_back(
            {Zip(zipCode, "MI", "Saint Joseph", "Saint Joseph", county, "269"), Extra(tax)});
        if (i == 3) {  // the city again in capitals, same zip code: no row
            records.push_back(
                {Zip(zipCode, "MI", "Shoreham", "SAINT JOSEPH", county, "269"), Extra(tax)});
        }
    }
    return records;
}

void PrintSampleEntry(print::Printer& printer) {
    zipdb::MemoRecord memo;
    // The memo mixes CRLF line ends with a last line of blanks only, and the tax text below has
    // blanks on both sides, so the expected file also fixes how these are printed.
    memo.SetMemoText("Call the post office first.\r\nAsk for Mrs. Miller.\r\nOK\r\n   ");
    print::PrintSingleEntry(
        printer, "Tax Rate:", Zip("49085", "MI", "Saint Joseph", "Saint Joseph", "Berrien", "269"),
        Extra("  6% state sales tax  ", "Seasonal office, open May to October"), memo);
}

std::string GoldenText(std::string_view name) {
    // Binary mode keeps the bytes as stored, so a CR in the file would stay in the text and count
    // as a difference.
    std::ifstream in(std::filesystem::path(PRINT_TEST_DIR) / name, std::ios::binary);
    // The check doesn't stop the function: a file that can't be opened gives an empty text, and so
    // no lines.
    EXPECT_TRUE(in) << "missing expected file " << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> GoldenLines(std::string_view name) {
    const std::string text = GoldenText(name);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each LF ends a line instead of separating two: "a\n\nb\n" gives "a", "" and "b", with no
    // empty line after the last LF. An empty text gives no lines.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        EXPECT_NE(end, std::string::npos) << name << " does not end with a line end";
        // Text after the last LF is reported above and left out of the result. Without the break,
        // end + 1 would wrap to 0 and the loop would start over.
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void ExpectGolden(const std::vector<std::string>& lines, std::string_view name) {
    const std::vector<std::string> expected = GoldenLines(name);
    if (lines == expected) return;
    const std::filesystem::path actual = std::string(name) + ".actual";
    std::ofstream out(std::filesystem::path(PRINT_TEST_OUTPUT) / actual, std::ios::binary);
    // Written in the form of the expected files, with LF after each line, so the two can be
    // compared directly.
    for (const std::string& line : lines) out << line << '\n';
    std::size_t i = 0;
    while (i < lines.size() && i < expected.size() && lines[i] == expected[i]) ++i;
    ADD_FAILURE() << name << ": line " << i + 1 << " differs (printed "
                  << (i < lines.size() ? "'" + lines[i] + "'" : "no more lines") << ", expected "
                  << (i < expected.size() ? "'" + expected[i] + "'" : "no more lines") << "); "
                  << lines.size() << " lines printed, " << expected.size()
                  << " expected; the printed lines are in "
                  << (std::filesystem::path(PRINT_TEST_OUTPUT) / actual).string();
}

}  // namespace printtest
