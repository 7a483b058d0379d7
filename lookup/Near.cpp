#include "lookup/Near.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/FileIdentity.h"
#include "base/Trim.h"
#include "lookup/CurrentRecord.h"
#include "lookup/SearchText.h"
#include "zipdb/Engine.h"

namespace lookup {

namespace {

using zipdb::DistanceUnit;
using zipdb::GeoStatus;

using base::TrimBlanks;

std::string Prompt(const LookupProgram& p) {
    return "Enter your search as Zip Code, Distance" + p.CrLf +
           "For example:  49085, 25  (miles; 49085, 40 km for kilometres)";
}

std::string BadAnswer(const LookupProgram& p) {
    return "Type a zip code, a comma and a distance, for example:  49085, 25" + p.CrLf +
           "The distance is in miles; put km after it for kilometres:  49085, 40 km";
}

// "25", "2.5", "40": the distance as the user reads it back.
std::string NumberText(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

std::string UnitName(DistanceUnit unit) { return unit == DistanceUnit::Miles ? "miles" : "km"; }

// "49085 Saint Joseph, MI": the zip code with its first row's place name (its city when the
// place name is blank) and state.
std::string ZipText(std::string_view zipCode, std::string_view area, std::string_view city,
                    std::string_view state) {
    const std::string_view place = TrimBlanks(area).empty() ? TrimBlanks(city) : TrimBlanks(area);
    return std::string(TrimBlanks(zipCode)) + " " + std::string(place) + ", " +
           std::string(TrimBlanks(state));
}

std::string ZipText(zipdb::Coordinates& coordinates, const std::string& zipCode) {
    const std::optional<zipdb::ZipPlace> place = coordinates.Place(zipCode);
    if (!place) return zipCode;
    return ZipText(zipCode, place->area, place->city, place->state);
}

// What is said when a zip code has no place in the answer; empty when it has one.
std::string WhyNot(const zipdb::ZipLocation& location, std::string_view zipCode) {
    switch (location.status) {
        case GeoStatus::Found:
            return {};
        case GeoStatus::NoCoordinateTable:
            return zipdb::HowToAddCoordinates;
        case GeoStatus::UnknownZipCode:
            return std::string(TrimBlanks(zipCode)) + " not located";
        case GeoStatus::NoCoordinates:
            break;
    }
    return std::string(TrimBlanks(zipCode)) + " has no coordinates";
}

// The coordinates of the database qrx opened; none, and the message saying how to add them,
// when it has none. The connection of the last question is used again while the path still
// names its file (its pages then need not be read anew); a new database, a repair or a pack
// puts another file there, which is opened afresh.
std::shared_ptr<zipdb::Coordinates> OpenCoordinates(LookupProgram& p) {
    const std::optional<base::FileIdentity> named = base::IdentityOf(p.zipDatabasePath);
    std::shared_ptr<zipdb::Coordinates> coordinates = p.coordinates;
    if (!named || !coordinates || named != p.coordinatesFile) {
        p.coordinates.reset();
        coordinates = std::make_shared<zipdb::Coordinates>(p.zipDatabasePath);
        if (named) {
            p.coordinates = coordinates;
            p.coordinatesFile = named;
        }
    }
    if (coordinates->Present()) return coordinates;
    p.app.MessageBox(zipdb::HowToAddCoordinates, screen::MbOk, "");
    return nullptr;
}

// The user field of a zip code, without trailing spaces; blank when it has no TAXinfo row.
std::string UserField(LookupProgram& p, const std::string& zipCode) {
    p.engine.SeekEqual(TAXinfo, {zipCode});
    if (p.engine.AtEnd(TAXinfo)) return {};
    zipdb::ExtraRecord extra;
    p.engine.Retrieve(TAXinfo, extra);
    return std::string(TrimBlanks(extra.TaxNum()));
}

// The first QRXInfo row of `zipCode` in the main window, the table standing on it in the
// current index. The row is found by the ZIP index (equal keys keep insertion order, so the
// first is the one its coordinates came from), then the current index is set again.
void ShowZipCode(LookupProgram& p, const std::string& zipCode) {
    const std::string index = p.engine.CurrentIndex(QRXInfo);
    p.engine.SetIndex(QRXInfo, "ZIP");
    p.engine.SeekEqual(QRXInfo, {zipCode});
    const bool found = !p.engine.AtEnd(QRXInfo);
    const std::int64_t row = found ? p.engine.Bookmark(QRXInfo) : 0;
    p.engine.SetIndex(QRXInfo, index);
    if (!found) {  // another program deleted it since the list was made
        p.app.MessageBox(zipCode + " not located", screen::MbOk, "");
        return;
    }
    p.engine.MoveToBookmark(QRXInfo, row);
    ShowTableRow(p);
}

}  // namespace

void CloseNear(LookupProgram& p) {
    p.frmNear.form.Hide();
    p.frmNear.lstNear.SetRows(nullptr);
}

std::optional<NearQuestion> ParseNearAnswer(std::string_view answer) {
    const std::optional<CommaParts> parts = SplitAtComma(answer);
    if (!parts || parts->first.empty()) return std::nullopt;
    NearQuestion question{parts->first};
    std::string_view rest = parts->second;  // upper-case, trimmed
    const auto [end, error] =
        std::from_chars(rest.data(), rest.data() + rest.size(), question.distance);
    if (error != std::errc() || !std::isfinite(question.distance) || question.distance < 0 ||
        rest.substr(0, 1) == "-")
        return std::nullopt;
    const std::string_view unit = TrimBlanks(rest.substr(std::size_t(end - rest.data())));
    if (unit == "KM")
        question.unit = DistanceUnit::Kilometres;
    else if (!unit.empty())
        return std::nullopt;
    return question;
}

std::optional<NearAnswer> AskNear(LookupProgram& p, std::string_view title) {
    std::shared_ptr<zipdb::Coordinates> coordinates = OpenCoordinates(p);
    if (!coordinates) return std::nullopt;
    // What a long search needs to know of the whole file is read before the prompt (in a large
    // file on a thread of its own, while the user types), so that the answer after Enter comes
    // without it (the search reads it again if the file changed meanwhile, or if the file is
    // busy now).
    try {
        coordinates->PrepareNear();
    } catch (const zipdb::EngineError& e) {
        if (e.Kind() == zipdb::ErrorKind::Damaged) throw;
    }
    const std::string text = p.app.InputBox(Prompt(p), title, "");
    if (text.empty()) return std::nullopt;
    const std::optional<NearQuestion> question = ParseNearAnswer(text);
    if (!question) {
        p.app.MessageBox(BadAnswer(p), screen::MbOk, "");
        return std::nullopt;
    }
    NearAnswer answer{
        *question, coordinates,
        coordinates->NearInList(question->zipCode, question->distance, question->unit), ""};
    if (const std::string why = WhyNot(answer.result.centre, question->zipCode); !why.empty()) {
        p.app.MessageBox(why, screen::MbOk, "");
        return std::nullopt;
    }
    answer.centre = ZipText(*coordinates, answer.result.centre.zip.zipCode);
    return answer;
}

std::string NearSubject(const NearAnswer& answer) {
    const std::size_t count = answer.result.list->Size();
    return "Within " + NumberText(answer.question.distance) + " " + UnitName(answer.question.unit) +
           " of " + answer.centre + ": " + std::to_string(count) +
           (count == 1 ? " zip code" : " zip codes");
}

namespace {

// Row `row` of the answer with the place read of its zip code.
print::NearbyRow NearRowAt(LookupProgram& p, const NearAnswer& answer, std::size_t row,
                           const std::optional<zipdb::ZipPlace>& place) {
    const zipdb::NearList& list = *answer.result.list;
    print::NearbyRow shown;
    shown.distance = zipdb::TenthsText(zipdb::FromKm(list.Km(row), answer.question.unit));
    shown.zipCode = std::string(list.ZipCode(row));
    if (place) {
        shown.city = place->city;
        shown.state = place->state;
        shown.county = place->county;
    }
    shown.user = UserField(p, shown.zipCode);
    return shown;
}

}  // namespace

print::NearbyRow NearRowOf(LookupProgram& p, const NearAnswer& answer, std::size_t row) {
    return NearRowAt(p, answer, row, answer.coordinates->Place(answer.result.list->ZipCode(row)));
}

NearRows::NearRows(LookupProgram& p, NearAnswer answer) : p_(p), answer_(std::move(answer)) {}

std::size_t NearRows::Count() const { return answer_.result.list->Size(); }

std::string NearRows::ZipCode(std::size_t row) const {
    return std::string(answer_.result.list->ZipCode(row));
}

std::vector<std::string> NearRows::Cells(std::size_t row) const {
    if (auto at = read_.find(row); at != read_.end()) return at->second;
    try {
        ReadFrom(row);
        if (auto at = read_.find(row); at != read_.end()) return at->second;
    } catch (const zipdb::EngineError& e) {
        // Drawing cannot stop for a busy file: the row shows what it has and is read again
        // when it is next drawn. Damage goes on up, as everywhere.
        if (e.Kind() == zipdb::ErrorKind::Damaged) throw;
    }
    const zipdb::NearList& list = *answer_.result.list;
    try {
        return {zipdb::TenthsText(zipdb::FromKm(list.Km(row), answer_.question.unit)),
                std::string(list.ZipCode(row))};
    } catch (const zipdb::EngineError& again) {
        // A row past what the list has read needs the file itself: blank until then.
        if (again.Kind() == zipdb::ErrorKind::Damaged) throw;
        return {};
    }
}

void NearRows::ReadFrom(std::size_t row) const {
    // The rows the list shows from `row` on (it asks for them one after another), each
    // zip code's place in one read of the file.
    const std::size_t shown = std::size_t(std::max(1, p_.frmNear.lstNear.ShownRows()));
    std::vector<std::size_t> rows;
    std::vector<std::string> zips;
    for (std::size_t r = row; r < Count() && rows.size() < shown && !read_.contains(r); ++r) {
        rows.push_back(r);
        zips.emplace_back(answer_.result.list->ZipCode(r));
    }
    const std::vector<std::optional<zipdb::ZipPlace>> places = answer_.coordinates->PlaceEach(zips);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const print::NearbyRow r = NearRowAt(p_, answer_, rows[i], places[i]);
        read_[rows[i]] = {r.distance, r.zipCode, r.city, r.state, r.county, r.user};
    }
}

void NearZipCode(LookupProgram& p) {
    std::optional<NearAnswer> answer = AskNear(p, "Near Zip Code");
    if (!answer) return;
    forms::FrmNear& f = p.frmNear;
    f.lblNearTitle.SetCaption(NearSubject(*answer));
    f.lstNear.columns[forms::NearDistance].heading =
        answer->question.unit == DistanceUnit::Miles ? "Miles" : "Km";
    f.lstNear.columns[forms::NearUser].heading = std::string(TrimBlanks(p.UserLabel));
    f.lstNear.SetRows(std::make_shared<NearRows>(p, std::move(*answer)));
    f.form.Show();
    f.lstNear.SetFocus();
}

// Showing the chosen record replaces what the main window shows, as a search does.
void ChooseNear(LookupProgram& p) {
    const auto* rows = dynamic_cast<const NearRows*>(p.frmNear.lstNear.Rows());
    if (rows == nullptr || rows->Count() == 0) {
        CloseNear(p);
        return;
    }
    const std::string zipCode = rows->ZipCode(p.frmNear.lstNear.CurrentRow());
    CloseNear(p);
    ShowZipCode(p, zipCode);
}

NearKey NearKeys(int keyCode) { return keyCode == screen::key::Escape ? CloseNear : nullptr; }

void DistanceTo(LookupProgram& p) {
    const ShownRow::Row* shown = p.shownRow.Showing();
    if (shown == nullptr) {
        p.app.MessageBox("No record is shown, so there is no distance to measure.", screen::MbOk,
                         "");
        return;
    }
    // Copied: the message boxes below wait for input, and nothing may change it meanwhile.
    const ShownRow::Row from = *shown;
    std::shared_ptr<zipdb::Coordinates> coordinates = OpenCoordinates(p);
    if (!coordinates) return;
    const std::string text = p.app.InputBox("Distance to what zip code?", "", "");
    if (text.empty()) return;
    const std::string to = Normalised(text);
    const zipdb::ZipDistance distance = coordinates->Between(from.zipCode, to);
    for (const auto& [location, zipCode] :
         {std::pair{distance.from, from.zipCode}, std::pair{distance.to, to}}) {
        if (const std::string why = WhyNot(location, zipCode); !why.empty()) {
            p.app.MessageBox(why, screen::MbOk, "");
            return;
        }
    }
    const zipdb::ZipRecord& record = from.record;
    p.app.MessageBox(ZipText(record.ZipCode(), record.Area(), record.City(), record.State()) +
                         " to " + ZipText(*coordinates, distance.to.zip.zipCode) + ": " +
                         zipdb::TenthsText(zipdb::FromKm(distance.km, DistanceUnit::Miles)) +
                         " miles (" + zipdb::TenthsText(distance.km) + " km)",
                     screen::MbOk, "Distance To");
}

}  // namespace lookup
