/*
 * Prints five kinds of zip code table to a Printer, one row at a time, with a repeated header on
 * each new page. A table's constructor only prepares its header lines and page limits; PrintHeader
 * prints them and sets the line counter, so it has to come before the first row. The row methods
 * print through fixed column templates and then call CountRow, which changes the page when the
 * counter reaches its end. PrintEnd closes the report with a form feed. All tables but NearbyTable
 * leave out a record that repeats the row before it, so the order in which the caller passes
 * records decides what is printed.
 */
#include "lookup/print/Listings.h"

#include <cstdio>
#include <ctime>

#include "base/Trim.h"
#include "zipdb/TextCompare.h"

namespace print {

namespace {

std::string Field(std::size_t width) { return TemplateField(width); }

// Area Code Table: " " State "    " City " " County (66 characters).
const ColumnTemplate& AreaCodeRow() {
    static const ColumnTemplate row(" " + Field(3) + "    " + Field(31) + " " + Field(26));
    return row;
}
// State-County Table: county, state.
const ColumnTemplate& CountySubject() {
    static const ColumnTemplate line(Field(26) + " " + Field(5));
    return line;
}
// State-County Table: City, ZipCode, AreaCode, user field (58 characters).
const ColumnTemplate& CountyRow() {
    static const ColumnTemplate row(Field(25) + " " + Field(12) + " " + Field(4) + " " + Field(13) +
                                    " ");
    return row;
}
const ColumnTemplate& StateTitle() {
    static const ColumnTemplate line("State Report for:   " + Field(6));
    return line;
}
// State Table: City, ZipCode, AreaCode (48 characters).
const ColumnTemplate& StateRow() {
    static const ColumnTemplate row(Field(30) + "   " + Field(10) + "  " + Field(3));
    return row;
}
// The notes under a State Table row start where the ZipCode does.
constexpr std::size_t kNotesColumn = 34;
// State-City Table: city, County, state.
const ColumnTemplate& CitySubject() {
    static const ColumnTemplate line(Field(24) + "  " + Field(26) + " " + Field(5));
    return line;
}
// State-City Table: ZipCode, user field, AreaCode (63 characters).
const ColumnTemplate& CityRow() {
    static const ColumnTemplate row(Field(12) + "  " + Field(44) + "  " + Field(3));
    return row;
}

// Nearby Table: distance, ZipCode, City, State, County, user field (79 characters).
const ColumnTemplate& NearbyRowLayout() {
    static const ColumnTemplate row(Field(7) + " " + Field(10) + " " + Field(25) + " " + Field(2) +
                                    " " + Field(20) + " " + Field(10));
    return row;
}
// Must equal the width of the first field in NearbyRowLayout, or the distances and their unit no
// longer line up at the right edge of the column.
constexpr std::size_t kNearbyDistanceWidth = 7;

// Text as wide as the column or wider comes back whole; "12.5" in a width of 7 gets three blanks
// in front.
std::string RightAligned(std::string_view text, std::size_t width) {
    return text.size() >= width ? std::string(text)
                                : std::string(width - text.size(), ' ') + std::string(text);
}

}  // namespace

std::string DateText(std::chrono::year_month_day date) {
    char text[32];
    // Month and day are padded to two digits, so March 9, 2024 gives "03-09-2024".
    std::snprintf(text, sizeof text, "%02u-%02u-%04d", unsigned(date.month()), unsigned(date.day()),
                  int(date.year()));
    return text;
}

std::chrono::year_month_day Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The C library counts years from 1900 and months from 0, hence the two corrections. The date
    // is that of the local time zone.
    return std::chrono::year_month_day(std::chrono::year(local.tm_year + 1900),
                                       std::chrono::month(unsigned(local.tm_mon + 1)),
                                       std::chrono::day(unsigned(local.tm_mday)));
}

// The rows that fit on a page are pageEnd minus counterAfterHeader: AreaCodeTable passes 4 and 55,
// which gives 51 rows.
Listing::Listing(Printer& printer, std::vector<std::string> header, int counterAfterHeader,
                 int pageEnd)
    : printer_(printer),
      header_(std::move(header)),
      counterAfterHeader_(counterAfterHeader),
      pageEnd_(pageEnd) {}

void Listing::PrintHeader() {
    for (const std::string& line : header_) printer_.Print(line);
    lineCounter_ = counterAfterHeader_;
}

// The counter rises by one from below the page end, so "reaches" and "is at least" agree.
void Listing::CountRow() {
    if (++lineCounter_ >= pageEnd_) {
        // The new header follows the form feed at once, before it is known whether another row
        // will come.
        printer_.PrintFormFeed();
        PrintHeader();
    }
}

bool PreviousRow::IsNew(const zipdb::ZipRecord& zip) const {
    // A record is a repeat only when both City and ZipCode equal those last remembered. any_ makes
    // the first record new even if its fields are blank. Equal records with a different one
    // between them are both printed.
    return !any_ || !zipdb::TextEqual(zip.City(), city_) ||
           !zipdb::TextEqual(zip.ZipCode(), zipCode_);
}

void PreviousRow::Remember(const zipdb::ZipRecord& zip) {
    any_ = true;
    city_ = zip.City();
    zipCode_ = zip.ZipCode();
}

AreaCodeTable::AreaCodeTable(Printer& printer, std::string_view code,
                             std::chrono::year_month_day date)
    : Listing(printer,
              {DateText(date) + "  Area Code Table Report For:  " + std::string(code), "",
               "State   City                            County",
               "-----   ------------------------------- --------------------------"},
              4, 55) {}

void AreaCodeTable::PrintRecord(const zipdb::ZipRecord& zip) {
    // Only City is compared, with ExactEqual instead of the TextEqual used by PreviousRow; State
    // and County play no part. Skipped records do not count towards the page.
    if (any_ && zipdb::ExactEqual(zip.City(), previousCity_)) return;
    printer_.Print(AreaCodeRow(), {zip.State(), zip.City(), zip.County()});
    CountRow();
    any_ = true;
    previousCity_ = zip.City();
}

void AreaCodeTable::PrintEnd() { printer_.PrintFormFeed(); }

// County and state are filled into the header once and so stand on every page. Counting from 8 to
// 58 leaves 50 rows a page.
StateCountyTable::StateCountyTable(Printer& printer, std::string_view county,
                                   std::string_view state)
    : Listing(printer,
              {"     Table Report", "", "County                     State",
               "-------------------------- -----", CountySubject().Fill({county, state}), "",
               "City                      Zip Code      AC      ",
               "------------------------- ------------ ---- -------------"},
              8, 58) {}

void StateCountyTable::PrintRecord(const zipdb::ZipRecord& zip, const zipdb::ExtraRecord& extra) {
    if (!previous_.IsNew(zip)) return;
    printer_.Print(CountyRow(), {zip.City(), zip.ZipCode(), zip.AreaCode(), extra.TaxNum()});
    CountRow();
    // Remembered only after printing, so the next record is compared with the last row that was
    // printed.
    previous_.Remember(zip);
}

void StateCountyTable::PrintEnd() { printer_.PrintFormFeed(); }

StateTable::StateTable(Printer& printer, std::string_view state)
    : Listing(printer,
              {StateTitle().Fill({state}), "", "City                             Zip Code     AC",
               "-----------------------------    ----------  ---"},
              3, 55) {}

void StateTable::PrintRecord(const zipdb::ZipRecord& zip, const zipdb::ExtraRecord& extra) {
    if (!previous_.IsNew(zip)) return;
    printer_.Print(StateRow(), {zip.City(), zip.ZipCode(), zip.AreaCode()});
    const std::string_view notes = base::TrimBlanks(extra.Notes());
    if (!notes.empty()) {
        // The 33 blanks cover the City field (30) and the gap of three after it, which puts the
        // notes at column 34. Notes that are empty after trimming print no line.
        printer_.Print(std::string(kNotesColumn - 1, ' ') + std::string(notes));
    }
    CountRow();
    previous_.Remember(zip);
}

void StateTable::PrintEnd() {
    printer_.Print();
    printer_.Print("***** End of Report *****");
    printer_.PrintFormFeed();
}

// City and state are kept as members because PrintRecord fills the subject line again for later
// pages.
StateCityTable::StateCityTable(Printer& printer, std::string_view city, std::string_view county,
                               std::string_view state)
    : Listing(
          printer,
          {"     Table Report", "", "City                      County                     State",
           "------------------------  -------------------------- -----",
           CitySubject().Fill({city, county, state}), "",
           "Zip Code                                                     AC",
           "------------  --------------------------------------------  ---"},
          8, 58),
      city_(city),
      state_(state) {}

void StateCityTable::PrintRecord(const zipdb::ZipRecord& zip, const zipdb::ExtraRecord& extra) {
    if (!previous_.IsNew(zip)) return;
    printer_.Print(CityRow(), {zip.ZipCode(), extra.TaxNum(), zip.AreaCode()});
    // Element 4 is the subject line in the header list above, so adding or removing a line before
    // it means changing this index. It is refilled before CountRow because that call may print the
    // header: after the 50th row of a page, the next page names that row's county.
    header_[4] = CitySubject().Fill({city_, zip.County(), state_});
    CountRow();
    previous_.Remember(zip);
}

void StateCityTable::PrintEnd() { printer_.PrintFormFeed(); }

// The column heads and their underlines go through the same layout as the rows, so a change of
// width there moves all three together. The unit is right-aligned like the distances below it.
NearbyTable::NearbyTable(Printer& printer, std::string_view subject, std::string_view unit,
                         std::string_view userLabel)
    : Listing(printer,
              {"     Nearby Table", "", std::string(subject), "",
               NearbyRowLayout().Fill({RightAligned(unit, kNearbyDistanceWidth), "Zip Code", "City",
                                       "St", "County", userLabel}),
               NearbyRowLayout().Fill({"-------", "----------", "-------------------------", "--",
                                       "--------------------", "----------"})},
              6, 58) {}

// Rows are printed as they come, with no check for repeats.
void NearbyTable::PrintRow(const NearbyRow& row) {
    printer_.Print(NearbyRowLayout(), {RightAligned(row.distance, kNearbyDistanceWidth),
                                       row.zipCode, row.city, row.state, row.county, row.user});
    CountRow();
}

void NearbyTable::PrintEnd() {
    printer_.Print();
    printer_.Print("***** End of Report *****");
    printer_.PrintFormFeed();
}

}  // namespace print
