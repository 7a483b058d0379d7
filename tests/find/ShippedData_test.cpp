// qrxfind beside qrx's window on the shipped data (qrxprep and qrxgen build it): each
// lookup finds the rows the window shows, in the same order, when its search is made and
// Next is pressed until the rows no longer match.

#include <gtest/gtest.h>

#include <functional>

#include "lookup/Navigation.h"
#include "lookup/Searching.h"
#include "tests/find/FindFixture.h"
#include "tests/lookup/Scenario.h"
#include "zipdb/TextCompare.h"

namespace findtest {
namespace {

using lookuptest::Shown;

// "zip|city|state|county|place|area code", the zip code cut to the five characters the
// window's box shows.
std::string Line(const std::string& zip, const std::string& city, const std::string& state,
                 const std::string& county, const std::string& place, const std::string& area) {
    // A zip code shorter than five characters, or an empty one, passes through substr whole, so a
    // blank box does not throw.
    return zip.substr(0, 5) + "|" + city + "|" + state + "|" + county + "|" + place + "|" + area;
}

// The data must be prepared, then generated, before the window program starts on it. ASSERT ends
// the test if either tool fails, since nothing after that could be compared.
TEST(ShippedData, LookupsFindWhatTheWindowFinds) {
    lookuptest::Program qrx;
    ASSERT_EQ(testsupport::RunProcess(QRXPREP_BIN, {SHIPPED_DATA, "."}, qrx.Dir()).exitStatus, 0);
    ASSERT_EQ(testsupport::RunProcess(QRXGEN_BIN, {}, qrx.Dir(), "YES\n").exitStatus, 0);
    qrx.Start();

    // One lookup described for both sides: search and typed drive the window, args drive qrxfind.
    // The two must ask for the same thing, or the lists differ for no good reason.
    struct Case {
        const char* name;
        void (*search)(lookup::LookupProgram&);
        std::string typed;
        // A std::function, because the lambdas below capture `is` and so cannot become plain
        // function pointers as search can.
        std::function<bool(const Shown&)> matches;  // the window still shows a row found
        std::vector<std::string> args;
    };
    const auto is = [](const std::string& value, const char* wanted) {
        return zipdb::TextEqual(value, wanted);
    };
    const Case cases[] = {
        {"quickSearch",
         lookup::QuickSearch,
         "Kalamazoo, MI",
         [&](const Shown& s) { return is(s.city, "Kalamazoo") && is(s.state, "MI"); },
         {"--city", "Kalamazoo", "--state", "MI"}},
        {"zipCode",
         lookup::SearchZipCode,
         "49085",
         [&](const Shown& s) { return is(s.zip, "49085"); },
         {"49085"}},
        {"city",
         lookup::SearchCity,
         "springfield",
         [&](const Shown& s) { return is(s.city, "Springfield"); },
         {"--city", "springfield"}},
        {"stateCounty",
         lookup::SearchStateCounty,
         "Berrien, MI",
         [&](const Shown& s) { return is(s.county, "Berrien") && is(s.state, "MI"); },
         {"--county", "Berrien", "--state", "MI"}},
        {"placeName",
         lookup::SearchPlaceName,
         "Saint Joseph",
         [&](const Shown& s) { return is(s.place, "Saint Joseph"); },
         {"--place", "Saint Joseph"}},
        {"areaCode",
         lookup::SearchAreaCode,
         "269",
         [&](const Shown& s) { return is(s.areaCode, "269"); },
         {"--area-code", "269"}},
        {"state",
         lookup::SearchState,
         "RI",
         [&](const Shown& s) { return is(s.state, "RI"); },
         {"--state", "RI"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lookuptest::Answering(qrx, {c.typed}, [&] { c.search(qrx.P()); });
        std::vector<std::string> window;
        // The boxes are read afresh after each Next. The walk stops at the first row that no
        // longer matches or at EOF, so a match in the last row of the data cannot keep it going.
        for (Shown s = qrx.Boxes(); s.status != "EOF" && c.matches(s); s = qrx.Boxes()) {
            window.push_back(Line(s.zip, s.city, s.state, s.county, s.place, s.areaCode));
            lookup::NextRecord(qrx.P());
        }
        // Two empty lists would compare equal, so a search that found nothing must fail here.
        ASSERT_FALSE(window.empty());

        // The fields are asked for in the order of Line's parameters, and without a header, so
        // each output line is one row ready to compare.
        std::vector<std::string> args = c.args;
        for (const char* word : {"--fields", "zip,city,state,county,place,area_code", "--format",
                                 "tsv", "--no-header"})
            args.emplace_back(word);
        const auto r = Qrxfind(qrx.Dir(), args);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        std::vector<std::string> found;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> f;
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
            // getline gives no cell after a final tab, so a row with an empty area code yields
            // five cells. Filling up to six makes f[5] an empty string instead of a read past the
            // end.
            f.resize(6);
            found.push_back(Line(f[0], f[1], f[2], f[3], f[4], f[5]));
        }
        // Comparing whole vectors checks the order and the number of rows too, so a row missing or
        // given twice fails.
        EXPECT_EQ(found, window);
    }
}

}  // namespace
}  // namespace findtest
