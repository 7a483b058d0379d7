#pragma once
// Helpers of the printer tests: records made in one line, and the printed lines compared
// with an expected text file of this folder, line by line.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lookup/print/Printer.h"
#include "zipdb/Record.h"

namespace printtest {

zipdb::ZipRecord Zip(std::string_view zipCode, std::string_view state, std::string_view area,
                     std::string_view city, std::string_view county, std::string_view areaCode);
zipdb::ExtraRecord Extra(std::string_view taxNum, std::string_view notes = "");

// Records with their additional data, in the order of the listing's index: the subjects of
// the expected listings. The additional data is that of each record's zip code, so the
// same records stored in the tables give the same listings.
using Entries = std::vector<std::pair<zipdb::ZipRecord, zipdb::ExtraRecord>>;
Entries AreaCode269Entries();  // 60 cities of area code 269: area-code-269.txt
Entries BerrienEntries();      // 'berrien, mi': state-county-berrien-mi.txt
Entries MichiganEntries();     // 'mi': state-mi.txt
Entries SaintJosephEntries();  // 'saint joseph, mi': state-city-saint-joseph-mi.txt

// The single-entry printout of a whole record (user field, notes, memo): single-entry.txt.
void PrintSampleEntry(print::Printer& printer);

// The expected file of this folder, as lines (each ended by LF in the file).
std::vector<std::string> GoldenLines(std::string_view name);
std::string GoldenText(std::string_view name);
// Compares the lines with the expected file; on a difference it names the first line that
// differs and writes what was printed beside the build's tests as NAME.actual.
void ExpectGolden(const std::vector<std::string>& lines, std::string_view name);

}  // namespace printtest
