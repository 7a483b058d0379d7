#include "zipdb/Lookups.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>

#include "base/DosName.h"
#include "base/FirstLine.h"
#include "base/Trim.h"
#include "zipdb/Connection.h"
#include "zipdb/Record.h"
#include "zipdb/TextCompare.h"

namespace zipdb {

namespace {

// The table numbers of the three files, as qrx numbers them.
constexpr int kZip = 1, kExtra = 2, kMemo = 4;

// The pages of QRX.DBZ that a lookup keeps in memory.
constexpr int kCachePages = 64;

// QRXInfo's columns.
constexpr std::size_t kZipCode = 0, kState = 1, kArea = 2, kCity = 3, kCounty = 4, kAreaCode = 5;

std::string TrimRight(std::string_view text) { return std::string(base::TrimTrailingBlanks(text)); }

// `text` as a JSON string and a comma after it.
void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
        } else {
            out += c;
        }
    }
    out += "\",";
}

// The file `name` of `folder` as found (ignoring case), or as named when missing.
std::filesystem::path InFolder(const std::filesystem::path& folder, std::string_view name) {
    if (auto found = base::FindInFolder(folder, name)) return *found;
    return folder / std::string(name);
}

// How messages name a file of the folder: bare in the current folder.
std::filesystem::path Shown(const std::filesystem::path& folder,
                            const std::filesystem::path& file) {
    return folder == "." || folder.empty() ? file.filename() : file;
}

}  // namespace

LookupPlan PlanLookup(const LookupRequest& r) {
    const bool prefix = r.startsWith;
    // A state, when given, is the second key column of every index but City's; the city
    // of one state is looked up in STATE's order (State, City), as the window's Quick
    // Search does.
    std::vector<LookupKey> withState;
    switch (r.by) {
        case LookupBy::ZipCode:
            return {"ZIP", {{kZipCode, r.text}}};
        case LookupBy::ZipPrefix:
            return {"ZIP", {{kZipCode, r.text, true}}};
        case LookupBy::State:
            return {"STATE", {{kState, r.text}}};
        case LookupBy::City:
            if (r.state.empty()) return {"City", {{kCity, r.text, prefix}}};
            return {"STATE", {{kState, r.state}, {kCity, r.text, prefix}}};
        case LookupBy::County:
            withState = {{kCounty, r.text, prefix}};
            break;
        case LookupBy::Place:
            withState = {{kArea, r.text, prefix}};
            break;
        case LookupBy::AreaCode:
            withState = {{kAreaCode, r.text, prefix}};
            break;
    }
    if (!r.state.empty()) withState.push_back({kState, r.state});
    const char* index = r.by == LookupBy::County  ? "County"
                        : r.by == LookupBy::Place ? "Place"
                                                  : "AreaCode";
    return {index, withState};
}

bool MeetsKey(const std::vector<std::string>& fields, const LookupKey& key) {
    const std::string& value = fields[key.column];
    return key.prefix ? TextStartsWith(value, key.text) : TextEqual(value, key.text);
}

std::string NotAZipCodeDatabase(std::string_view where, std::string_view folder) {
    return std::string(where) + ": not a zip code database (build it with qrxgen in " +
           std::string(folder) + ")";
}

ZipFiles::ZipFiles(const std::filesystem::path& folder) : folder_(folder) {
    const std::filesystem::path zip = InFolder(folder, "QRX.DBZ");
    zipWhere_ = Shown(folder, zip).string();
    try {
        engine_.OpenTable(Shown(folder, zip), "QRXInfo", kZip, QRXInfoLayout(),
                          OpenMode::MustExist);
    } catch (const EngineError& e) {
        // A missing file is named as missing; any other foreign file is not a database.
        if (e.Kind() != ErrorKind::Foreign || !std::filesystem::exists(zip)) throw;
        throw EngineError(NotAZipCodeDatabase(zipWhere_, "this folder"), e.Kind());
    }
    extraFile_ = base::FindInFolder(folder, "TAX.DBZ");
    memoFile_ = base::FindInFolder(folder, "MEMO.DBZ");
    // A lookup reads most pages once: a small page cache, whose pages are used again once
    // it is full, keeps the b-trees' upper pages (read at every seek; the seeks of a lookup
    // come in key order, so those it moves among stay) and touches a few dozen pages of
    // memory instead of a new one for each page read (a large --near spent a quarter of its
    // time on the first touch of that memory).
    engine_.Shared().Exec("PRAGMA main.cache_size=" + std::to_string(kCachePages), zipWhere_, "");
    coordinates_ = std::make_unique<Coordinates>(engine_.Shared(), zipWhere_);
    engine_.Idle();
}

// A companion file is opened (and checked) when a lookup first reads it: a lookup that
// shows neither the user field nor the notes never touches TAX.DBZ.
void ZipFiles::OpenCompanions(const Companions& companions) {
    const auto open = [&](std::optional<std::filesystem::path>& file, std::string_view table,
                          int number, bool& opened) {
        if (opened || !file) return;
        engine_.OpenTable(Shown(folder_, *file), table, number, FindSystemTable(table)->layout,
                          OpenMode::MustExist);
        engine_.SetIndex(number, "ZipCode");
        opened = true;
    };
    if (companions.extra) open(extraFile_, "TAXinfo", kExtra, hasExtra_);
    if (companions.memo) open(memoFile_, "MEMO", kMemo, hasMemo_);
}

std::vector<FoundRow> ZipFiles::Find(const LookupRequest& request, const Companions& companions) {
    OpenCompanions(companions);
    std::vector<FoundRow> found;
    try {
        FindRows(request, companions, found);
    } catch (...) {
        engine_.Idle();
        throw;
    }
    engine_.Idle();
    if (companions.coordinates) Locate(found);
    return found;
}

NearRows ZipFiles::Near(std::string_view centre, double radius, DistanceUnit unit,
                        const Companions& companions) {
    OpenCompanions(companions);
    const NearResult near = coordinates_->NearPoints(centre, radius, unit);
    NearRows answer{near.status, {}};
    try {
        // The rows of every zip code found, by one run of one statement that seeks each in
        // turn (in the ZIP index's order, which keeps the pages it reads together), then in
        // the search's order; each row with the point and distance the search found for it.
        // A point whose zip code QRXInfo no longer holds finds no rows, and so has no answer.
        Connection& db = engine_.Shared();
        ReadScope read(db);
        // The join's outer loop is the list (CROSS JOIN keeps it outside), and a zip code's
        // entries of the ZIP index come in qrx_row order: the rows come in list order, each
        // zip code's in qrx_row order.
        db.PrepareOnce(zipRows_,
                       "SELECT z.key, q.\"ZipCode\", q.\"State\", q.\"Area\", q.\"City\", "
                       "q.\"County\", q.\"AreaCode\" FROM json_each(?1) z CROSS JOIN "
                       "main.\"QRXInfo\" q WHERE q.\"ZipCode\" = z.value",
                       zipWhere_, "reading");
        const std::vector<NearZip>& zips = near.zips;
        std::vector<std::size_t> order(zips.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
            return CompareText(zips[a].zipCode, zips[b].zipCode) < 0;
        });
        std::string list = "[";
        for (std::size_t i : order) AppendJsonString(list, zips[i].zipCode);
        if (list.back() == ',') list.pop_back();
        list += ']';
        sqlite3_stmt* s = zipRows_.get();
        BindText(s, 1, list);
        ResetOnExit reset(s);
        std::vector<FoundRow> rows;
        rows.reserve(zips.size());  // a row for each zip code, mostly
        std::vector<std::pair<std::size_t, std::size_t>> ranges(zips.size());  // of `rows`
        std::size_t last = order.size();  // the list entry of the row before
        while (db.Step(s, zipWhere_, "reading")) {
            const auto entry = std::size_t(sqlite3_column_int64(s, 0));
            const bool again = entry == last;
            FoundRow& row = rows.emplace_back();
            row.zipCode = TrimRight(ColumnText(s, 1));
            row.state = TrimRight(ColumnText(s, 2));
            row.place = TrimRight(ColumnText(s, 3));
            row.city = TrimRight(ColumnText(s, 4));
            row.county = TrimRight(ColumnText(s, 5));
            row.areaCode = TrimRight(ColumnText(s, 6));
            if (again) {
                const FoundRow& previous = rows[rows.size() - 2];
                row.userField = previous.userField;
                row.notes = previous.notes;
                row.memo = previous.memo;
                ++ranges[order[entry]].second;
            } else {
                ReadCompanions(row, companions);
                ranges[order[entry]] = {rows.size() - 1, rows.size()};
            }
            last = entry;
        }
        answer.rows.reserve(rows.size());
        for (std::size_t i = 0; i < zips.size(); ++i) {
            for (std::size_t r = ranges[i].first; r < ranges[i].second; ++r) {
                if (companions.coordinates) rows[r].point = zips[i].point;
                answer.rows.emplace_back(std::move(rows[r]), zips[i].km);
            }
        }
    } catch (...) {
        engine_.Idle();
        throw;
    }
    engine_.Idle();
    return answer;
}

ZipDistance ZipFiles::Between(std::string_view from, std::string_view to) {
    return coordinates_->Between(from, to);
}

void ZipFiles::Locate(std::vector<FoundRow>& rows) {
    if (!coordinates_->Present() || rows.empty()) return;
    // Each zip code once, however far apart its rows are.
    std::unordered_map<std::string, std::size_t> at;
    std::vector<std::string> zips;
    for (const FoundRow& row : rows)
        if (at.emplace(row.zipCode, zips.size()).second) zips.push_back(row.zipCode);
    const std::vector<ZipLocation> locations = coordinates_->LocateEach(zips);
    for (FoundRow& row : rows) {
        const ZipLocation& location = locations[at.find(row.zipCode)->second];
        if (location.status == GeoStatus::Found) row.point = location.zip.point;
    }
}

void ZipFiles::FindRows(const LookupRequest& request, const Companions& companions,
                        std::vector<FoundRow>& found) {
    const LookupPlan plan = PlanLookup(request);
    // The keys that bound the range: up to and including the first prefix key.
    std::size_t bounding = 0;
    while (bounding < plan.keys.size() && !plan.keys[bounding].prefix) ++bounding;
    bounding = std::min(bounding + 1, plan.keys.size());
    std::vector<std::string> seek;
    for (std::size_t i = 0; i < bounding; ++i) seek.push_back(plan.keys[i].text);

    const std::size_t first = found.size();
    ZipRecord record;
    std::vector<std::string> fields(QRXInfoLayout().ColumnCount());
    {
        engine_.SetIndex(kZip, plan.index);
        for (engine_.SeekGreaterOrEqual(kZip, seek); !engine_.AtEnd(kZip); engine_.MoveNext(kZip)) {
            engine_.Retrieve(kZip, record);
            for (std::size_t c = 0; c < fields.size(); ++c) fields[c] = TrimRight(record.Field(c));
            std::size_t k = 0;
            while (k < plan.keys.size() && MeetsKey(fields, plan.keys[k])) ++k;
            if (k < bounding) break;             // past the range
            if (k < plan.keys.size()) continue;  // in the range, filtered out
            FoundRow row;
            row.zipCode = fields[kZipCode];
            row.state = fields[kState];
            row.place = fields[kArea];
            row.city = fields[kCity];
            row.county = fields[kCounty];
            row.areaCode = fields[kAreaCode];
            if (found.size() > first && TextEqual(found.back().zipCode, row.zipCode)) {
                row.userField = found.back().userField;
                row.notes = found.back().notes;
                row.memo = found.back().memo;
            } else {
                ReadCompanions(row, companions);
            }
            found.push_back(std::move(row));
        }
    }
}

void ZipFiles::ReadCompanions(FoundRow& row, const Companions& companions) {
    if (companions.extra && hasExtra_) {
        engine_.SeekEqual(kExtra, {row.zipCode});
        if (!engine_.AtEnd(kExtra)) {
            ExtraRecord extra;
            engine_.Retrieve(kExtra, extra);
            row.userField = TrimRight(extra.TaxNum());
            row.notes = TrimRight(extra.Notes());
        }
    }
    if (companions.memo && hasMemo_) {
        engine_.SeekEqual(kMemo, {row.zipCode});
        if (!engine_.AtEnd(kMemo)) {
            MemoRecord memo;
            engine_.Retrieve(kMemo, memo);
            row.memo = TrimRight(memo.MemoText());
        }
    }
}

std::vector<std::string> ZipFiles::NamesInState(std::string_view state, bool counties) {
    LookupRequest request{LookupBy::State, std::string(state), "", false};
    std::vector<std::string> names;
    for (FoundRow& row : Find(request, {false, false}))
        names.push_back(std::move(counties ? row.county : row.city));
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return CompareText(a, b) < 0;
    });
    names.erase(std::unique(names.begin(), names.end(), TextEqual), names.end());
    return names;
}

std::string ZipFiles::Caption() const {
    const auto file = base::FindInFolder(folder_, kCaptionFileName);
    if (!file) return std::string(kDefaultCaption);
    return base::ReadFirstLine(*file);
}

}  // namespace zipdb
