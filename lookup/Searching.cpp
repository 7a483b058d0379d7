#include "lookup/Searching.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/CurrentRecord.h"
#include "lookup/Navigation.h"
#include "lookup/SearchText.h"

namespace lookup {

namespace {

// The test after a seek: the field of ZipRecord must equal `value` by the text comparison,
// or `message` is shown and the window stays as it was.
struct Check {
    const std::string& (zipdb::ZipRecord::*field)() const;
    std::string value;
    std::string message;
};

// The search text; empty when nothing was typed or the prompt was cancelled.
std::string Ask(LookupProgram& p, const std::string& prompt, std::string_view title = "") {
    return p.app.InputBox(prompt, title, "");
}

// The seek ran past the last row, so nothing was read: ZipRecord becomes again the row the
// window showed last (it may hold a row a failed check read since). Returns that row's
// bookmark; none when no stored row has been shown, and ZipRecord is then blank.
std::optional<std::int64_t> LastShownAgain(LookupProgram& p) {
    const ShownRow::Row* last = p.shownRow.LastShown();
    if (last == nullptr) {
        p.ZipRecord = {};
        return std::nullopt;
    }
    p.ZipRecord = last->record;
    return last->bookmark;
}

// The common steps: select the index `indexName` unless it is current under exactly that
// name, seek the first row at or after `keys`, read it, check it, and show it with its
// companion rows.
void Seek(LookupProgram& p, std::string_view indexName, const std::vector<std::string>& keys,
          const std::optional<Check>& check = std::nullopt) {
    SelectIndexUnlessCurrent(p, indexName);
    p.engine.SeekGreaterOrEqual(QRXInfo, keys);
    std::optional<std::int64_t> row;
    if (!p.engine.AtEnd(QRXInfo)) {
        p.engine.Retrieve(QRXInfo, p.ZipRecord);
        row = p.engine.Bookmark(QRXInfo);
    } else {
        row = LastShownAgain(p);
    }
    if (check && !zipdb::TextEqual((p.ZipRecord.*check->field)(), check->value)) {
        p.app.MessageBox(check->message, screen::MbOk, "");
        return;
    }
    LoadCompanions(p);
    if (row) p.shownRow.Show({*row, p.ZipRecord.ZipCode(), p.ZipRecord});
}

std::string NotLocated(const std::string& first, const std::string& second) {
    return first + ", " + second + " not located";
}

}  // namespace

void QuickSearch(LookupProgram& p) {
    const std::string text =
        Ask(p, "Enter your search as City, State" + p.CrLf + "For example:  Saint Joseph, MI");
    if (text.empty()) return;
    // Without a comma the whole text, as typed, is the state.
    const auto [city, state] = SplitAtComma(text).value_or(CommaParts{"", text});
    Seek(p, "State", {state, city}, Check{&zipdb::ZipRecord::City, city, NotLocated(city, state)});
}

void SearchStateCity(LookupProgram& p) {
    const std::string state = Normalised(p.frmMain.txtState.Text());
    const std::string city = Normalised(p.frmMain.txtCity.Text());
    Seek(p, "State", {state, city});
}

void SearchZipCode(LookupProgram& p) {
    const std::string text = Ask(p, "Find what zip code?");
    if (text.empty()) return;
    Seek(p, "Zip", {text});
}

void SearchState(LookupProgram& p) {
    const std::string text = Ask(p, "Find what state?");
    if (text.empty()) return;
    Seek(p, "State", {text, ""});
}

void SearchCity(LookupProgram& p) {
    const std::string text = Ask(p, "Find What City?");
    if (text.empty()) return;
    Seek(p, "City", {text});
}

void SearchStateCounty(LookupProgram& p) {
    const std::string text =
        Ask(p, "Enter your search as County, State" + p.CrLf + "For example:  Berrien, MI",
            "Search State County");
    if (text.empty()) return;
    // Without a comma the whole text, as typed, is the county.
    const auto [county, state] = SplitAtComma(text).value_or(CommaParts{text, ""});
    Seek(p, "COUNTY", {county, state});
}

void SearchCounty(LookupProgram& p) {
    const std::string text = Ask(p, "Find what county?");
    if (text.empty()) return;
    Seek(p, "County", {text, ""});
}

void SearchPlaceName(LookupProgram& p) {
    const std::string text =
        Ask(p, "Enter your search as Place Name" + p.CrLf + "For example:      United" + p.CrLf);
    if (text.empty()) return;
    const auto [place, state] = SplitAtComma(text).value_or(CommaParts{Normalised(text), ""});
    Seek(p, "Place", {place, state},
         Check{&zipdb::ZipRecord::Area, place, NotLocated(place, state)});
}

void SearchAreaCode(LookupProgram& p) {
    const std::string text = Ask(p, "Search For Which Area Code? (ENTER Alone Aborts)");
    if (text.empty()) return;
    Seek(p, "AreaCode", {text}, Check{&zipdb::ZipRecord::AreaCode, text, text + " not located"});
}

}  // namespace lookup
