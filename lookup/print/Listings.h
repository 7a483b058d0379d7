#pragma once
// The four printed listings of the zip code table, as layouts: records in, lines out. The
// command walks the table over the listing's range and hands each record it reaches to
// PrintRecord; the listing decides whether the record makes a row (a new City, or a new
// City or ZipCode), counts the rows and breaks the pages. A command reads:
//
//     print::PrintJob job(print::PrinterDestination());
//     print::StateTable table(job, state);
//     table.PrintHeader();
//     while (...in the range...) table.PrintRecord(ZipRecord, ExtraRecord);
//     table.PrintEnd();
//     job.Finish();  // a print::PrintError on the way is shown in a message box
//
// A page break is a form-feed line followed by the header again. The line counter starts
// at a value of its own after each header and is raised by one per row (never per notes
// line); the page breaks after the row that brings it to the listing's page end.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/print/Printer.h"
#include "zipdb/Record.h"

namespace print {

// The date as the Area Code Table's title shows it: month, day and year joined by hyphens,
// "04-13-1994".
std::string DateText(std::chrono::year_month_day date);
// The system's date, local time.
std::chrono::year_month_day Today();

// What the listings have in common: the header, the line counter and its page breaks.
class Listing {
public:
    // The header lines; the line counter takes its start value.
    void PrintHeader();

protected:
    Listing(Printer& printer, std::vector<std::string> header, int counterAfterHeader, int pageEnd);
    // After a row: raises the counter; at the page end, a page break and the counter anew.
    void CountRow();

    Printer& printer_;
    std::vector<std::string> header_;

private:
    int counterAfterHeader_;
    int pageEnd_;
    int lineCounter_ = 0;
};

// The City and ZipCode of the last row printed, compared by the text comparison (case and
// trailing spaces ignored). Before the first row every record is new.
class PreviousRow {
public:
    bool IsNew(const zipdb::ZipRecord& zip) const;
    void Remember(const zipdb::ZipRecord& zip);

private:
    bool any_ = false;
    std::string city_, zipCode_;
};

// All cities of one telephone area code. 51 rows a page (counter 4 after the header, page
// end 55); no end text.
class AreaCodeTable : public Listing {
public:
    // `code` as the user typed it; the title holds it after the date.
    AreaCodeTable(Printer& printer, std::string_view code, std::chrono::year_month_day date);
    // A row when the City differs from the last row's exactly: all 25 stored characters,
    // case counting.
    void PrintRecord(const zipdb::ZipRecord& zip);
    void PrintEnd();

private:
    bool any_ = false;
    std::string previousCity_;
};

// All zip codes of one county. 50 rows a page (counter 8, page end 58); no end text.
class StateCountyTable : public Listing {
public:
    StateCountyTable(Printer& printer, std::string_view county, std::string_view state);
    // A row (City, ZipCode, AreaCode, the user field cut to 13) for a new City or ZipCode.
    void PrintRecord(const zipdb::ZipRecord& zip, const zipdb::ExtraRecord& extra);
    void PrintEnd();

private:
    PreviousRow previous_;
};

// All cities and zip codes of one state. 52 rows a page (counter 3 after its four header
// lines, page end 55); ends with an empty line and "***** End of Report *****".
class StateTable : public Listing {
public:
    StateTable(Printer& printer, std::string_view state);
    // A row (City, ZipCode, AreaCode) for a new City or ZipCode; notes that are not blank
    // follow on a line of their own, in full from position 34, not counted.
    void PrintRecord(const zipdb::ZipRecord& zip, const zipdb::ExtraRecord& extra);
    void PrintEnd();

private:
    PreviousRow previous_;
};

// All zip codes of one city. 50 rows a page (counter 8, page end 58); no end text.
class StateCityTable : public Listing {
public:
    // `county`: that of the first record of the city, empty when the city was not found.
    StateCityTable(Printer& printer, std::string_view city, std::string_view county,
                   std::string_view state);
    // A row (ZipCode, the user field cut to 44, AreaCode) for a new City or ZipCode; the
    // header after a page break shows this record's County.
    void PrintRecord(const zipdb::ZipRecord& zip, const zipdb::ExtraRecord& extra);
    void PrintEnd();

private:
    std::string city_, state_;
    PreviousRow previous_;
};

// One zip code of the Nearby Table, its fields as shown (the distance to a tenth).
struct NearbyRow {
    std::string distance, zipCode, city, state, county, user;
};

// The zip codes within a distance of one, nearest first: one row each. 52 rows a page
// (counter 6 after its six header lines, page end 58); ends with an empty line and
// "***** End of Report *****".
class NearbyTable : public Listing {
public:
    // `subject`: the centre, the distance and the count ("Within 25 miles of 49085 ...");
    // `unit`: the distance column's head ("Miles", "Km"); `userLabel`: the user field's.
    NearbyTable(Printer& printer, std::string_view subject, std::string_view unit,
                std::string_view userLabel);
    // Distance (right-aligned), ZipCode, City, State, County and the user field cut to 10.
    void PrintRow(const NearbyRow& row);
    void PrintEnd();
};

}  // namespace print
