// qrxfind's output formats, rows in and text out: the numbers (coordinates and distances,
// which the fixture's files cannot hold), empty answers, and the column alignment.

#include "find/Formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace qrxfind {
namespace {

std::string Written(const Output& output, const std::vector<AnswerRow>& rows) {
    std::string text;
    WriteRows(output, rows, [&](std::string_view piece) { text += piece; });
    return text;
}

AnswerRow Row(std::string zip, std::string city, std::optional<double> lat,
              std::optional<double> lon, std::optional<double> distance) {
    zipdb::FoundRow row;
    row.zipCode = std::move(zip);
    row.city = std::move(city);
    return {row, lat, lon, distance};
}

TEST(Formats, WritesEachFormat) {
    const std::vector<AnswerRow> rows = {
        Row("49085", "Saint Joseph", 42.0943, -86.4875, 0.0),
        Row("49022", "東京", 42.1167, -86.4542, 2.04999),
        Row("49098", "Watervliet", std::nullopt, std::nullopt, std::nullopt),
    };
    const std::vector<Field> fields = {Field::Distance, Field::Zip, Field::City, Field::Latitude};
    struct Case {
        const char* name;
        Format format;
        bool header;
        std::vector<AnswerRow> rows;
        std::string out;
    };
    const Case cases[] = {
        {"textNumbersRightAligned", Format::Text, true, rows,
         "Distance  Zip    City          Latitude\n"
         "     0.0  49085  Saint Joseph   42.0943\n"
         "     2.0  49022  東京           42.1167\n"
         "          49098  Watervliet\n"},
        {"csv", Format::Csv, false, rows,
         "0.0,49085,Saint Joseph,42.0943\r\n2.0,49022,東京,42.1167\r\n,49098,Watervliet,\r\n"},
        {"jsonNumbersAndNull", Format::Json, true, rows,
         "[\n{\"distance\":0.0,\"zip\":\"49085\",\"city\":\"Saint Joseph\",\"latitude\":42.0943},\n"
         "{\"distance\":2.0,\"zip\":\"49022\",\"city\":\"東京\",\"latitude\":42.1167},\n"
         "{\"distance\":null,\"zip\":\"49098\",\"city\":\"Watervliet\",\"latitude\":null}\n]\n"},
        {"jsonEmpty", Format::Json, true, {}, "[]\n"},
        {"jsonInvalidUtf8Replaced",
         Format::Jsonl,
         true,
         {Row("1", "a\xff", std::nullopt, std::nullopt, std::nullopt)},
         "{\"distance\":null,\"zip\":\"1\",\"city\":\"a\xef\xbf\xbd\",\"latitude\":null}\n"},
        {"textHeaderOnlyWhenAsked", Format::Text, false, {rows[2]}, "  49098  Watervliet\n"},
        // Tab, DEL and a C1 control shown as "?", a line break as its mark, each one cell.
        {"textControlsShownAligned",
         Format::Text,
         false,
         {Row("1", "a\tb\r\nc\x7f\xc2\x85", std::nullopt, std::nullopt, 1.0), rows[2]},
         "1.0  1      a?b\u21b5c??\n"
         "     49098  Watervliet\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written({c.format, fields, c.header, "User:"}, c.rows), c.out);
    }
}

// Coordinates and distances as printf's "%.4f" and "%.1f" write them, correctly rounded,
// across the range and at halves of the last place (exact and not).
TEST(Formats, NumbersAsPrintfWritesThem) {
    std::vector<double> values = {0.0,     -0.0,     -0.00004,  0.25,       0.05, 0.15, 2.04999,
                                  42.0640, -86.4783, 179.99995, -179.99995, 90.0, 1e6,  1e300};
    std::uint64_t x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 6364136223846793005u + 1442695040888963407u;
        const double r = double(x >> 11) / double(1ull << 53);  // [0, 1)
        values.push_back((r - 0.5) * 360);
        values.push_back(std::round(r * 3.6e6) / 1e4 + 0.00005);  // near a half of 4 places
        values.push_back(std::round(r * 3.6e4) / 10 + 0.05);      // near a half of 1 place
    }
    for (double v : values) {
        char lat[400], distance[400];
        std::snprintf(lat, sizeof lat, "%.4f", v);
        std::snprintf(distance, sizeof distance, "%.1f", v);
        const AnswerRow row = Row("1", "", v, std::nullopt, v);
        EXPECT_EQ(FieldText(row, Field::Latitude), lat) << v;
        EXPECT_EQ(FieldText(row, Field::Distance), distance) << v;
    }
}

}  // namespace
}  // namespace qrxfind
