#pragma once
// Where a zip code lies: the zip codes within a distance of one (Search, Near Zip Code: the
// near list; Reports, Nearby Table) and the distance from the window's record to another
// (Search, Distance To). The coordinates are the first row's of each zip code, from the
// coordinate tables beside QRXInfo (zipdb/Coordinates.h); zip codes without coordinates are
// in no answer. A database without the tables says so and how to add them.
//
// The near list (frmNear) opens over the main window and leaves it alone: Esc closes it and
// the window, the table position and the buffers are as before; Enter or a double click on a
// row shows that zip code's first row in the main window, the table standing on it in the
// current index, as a search leaves it.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lookup/LookupProgram.h"
#include "lookup/print/Listings.h"
#include "lookup/screen/ListBox.h"
#include "zipdb/Coordinates.h"

namespace lookup {

// A typed "Zip Code, Distance": the distance in miles, or in kilometres with "km" after the
// number ("49085, 25", "49085, 40 km").
struct NearQuestion {
    std::string zipCode;  // normalised (SearchText.h)
    double distance = 0;
    zipdb::DistanceUnit unit = zipdb::DistanceUnit::Miles;
};
// None for anything else: no comma, no zip code, a distance that is not a number of zero or
// more, another word after it.
std::optional<NearQuestion> ParseNearAnswer(std::string_view answer);

// The question asked and answered: the rows found, and the coordinates they came from
// (which the rows' other fields are read from).
struct NearAnswer {
    NearQuestion question;
    std::shared_ptr<zipdb::Coordinates> coordinates;
    zipdb::NearListResult result;  // Found: the list is there
    std::string centre;            // "49085 Saint Joseph, MI"
};
// Asks for the zip code and the distance (title `title`) and finds the zip codes. None when
// the command ends there: an empty answer, or a message box said what was wrong (a bad
// answer, an unknown centre, a centre without coordinates, a database without them).
std::optional<NearAnswer> AskNear(LookupProgram& p, std::string_view title);
// "Within 25 miles of 49085 Saint Joseph, MI: 37 zip codes".
std::string NearSubject(const NearAnswer& answer);
// Row `row` of the answer with its fields: the zip code's first QRXInfo row and its user
// field (TAXinfo).
print::NearbyRow NearRowOf(LookupProgram& p, const NearAnswer& answer, std::size_t row);

// The near list's rows: the zip codes and distances are held, their other fields read when
// a row is first shown, so a list of thousands opens at once.
class NearRows : public screen::ListRows {
public:
    NearRows(LookupProgram& p, NearAnswer answer);
    std::size_t Count() const override;
    std::vector<std::string> Cells(std::size_t row) const override;
    std::string ZipCode(std::size_t row) const;

private:
    // Reads the rows from `row` on that are not read yet, as many as the list shows.
    void ReadFrom(std::size_t row) const;

    LookupProgram& p_;
    NearAnswer answer_;
    mutable std::unordered_map<std::size_t, std::vector<std::string>> read_;
};

// Search, Near Zip Code: asks, then opens the near list.
void NearZipCode(LookupProgram& p);
// The near list's Choose (Enter, double click): closes the list and shows the zip code.
void ChooseNear(LookupProgram& p);
// The near list's keys: Esc closes it, leaving the main window as it was (CloseNear); null
// for every other key, which is the list's.
void CloseNear(LookupProgram& p);
using NearKey = void (*)(LookupProgram&);
NearKey NearKeys(int keyCode);
// Search, Distance To: from the window's record to a zip code typed, in a message box.
void DistanceTo(LookupProgram& p);

}  // namespace lookup
