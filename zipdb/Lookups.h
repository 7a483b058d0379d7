#pragma once
// The lookups of the zip code files, as both the window and the shell ask them, each by
// the text comparison and in the order of its index, and the files of a folder opened
// read-only for them.
//
// A lookup names the index it runs on and its key texts, one per leading key column.
// The keys up to and including the first prefix key bound the range: the rows whose keys
// equal (or begin with) them lie next to one another in that index's order, and the
// lookup is one seek to the first of them and a walk to the last. The keys after that
// only filter the rows in the range.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zipdb/Connection.h"
#include "zipdb/Coordinates.h"
#include "zipdb/Engine.h"

namespace zipdb {

// What a lookup is by.
enum class LookupBy { ZipCode, ZipPrefix, City, County, Place, State, AreaCode };

struct LookupRequest {
    LookupBy by = LookupBy::ZipCode;
    std::string text;         // the zip code (or its beginning), the name, state or area code
    std::string state;        // City, County, Place, AreaCode: only that state's rows
    bool startsWith = false;  // City, County, Place, AreaCode: `text` is a beginning
};

// One key of a lookup: a key column of its index and the text it must equal or begin with.
struct LookupKey {
    std::size_t column;  // in the QRXInfo layout
    std::string text;
    bool prefix = false;
};

// The index a request runs on and its keys in the index's column order.
struct LookupPlan {
    std::string index;  // as created ("ZIP", "STATE", "City", "County", "Place", "AreaCode")
    std::vector<LookupKey> keys;
};
LookupPlan PlanLookup(const LookupRequest& request);

// Whether a QRXInfo row (its fields in layout order) meets key `key`.
bool MeetsKey(const std::vector<std::string>& fields, const LookupKey& key);

// A QRXInfo row and what its zip code has in the companion files, trailing spaces dropped.
struct FoundRow {
    std::string zipCode, state, place, city, county, areaCode;
    std::string userField, notes, memo;  // empty without TAX.DBZ / MEMO.DBZ or their row
    std::optional<GeoPoint> point;       // where the zip code lies, when that is known
};

// Which companion rows a lookup reads besides the QRXInfo rows.
struct Companions {
    bool extra = true;         // the user field and the notes (TAX.DBZ)
    bool memo = false;         // the memo (MEMO.DBZ)
    bool coordinates = false;  // where each zip code lies (QRX.DBZ's coordinate tables)
};

// The rows of every zip code within a distance of a centre, nearest first, the centre's
// first; each row with its distance. `status` is the centre's (Coordinates.h).
struct NearRows {
    GeoStatus status = GeoStatus::UnknownZipCode;
    std::vector<std::pair<FoundRow, double>> rows;  // the row, its distance in km
};

// The caption file beside the databases and the caption qrx gives a folder without one.
inline constexpr std::string_view kCaptionFileName = "QRX.LBL";
inline constexpr std::string_view kDefaultCaption = "User:";

// "QRX.DBZ: not a zip code database (build it with qrxgen in this folder)": the message
// for a zip code database file that is not one, `folder` saying where to build it.
std::string NotAZipCodeDatabase(std::string_view where, std::string_view folder);

// The files of one folder, read-only: QRX.DBZ, which must exist, and TAX.DBZ and MEMO.DBZ
// when they exist (names matched ignoring case). Nothing is ever created or written, and
// each lookup holds the files' shared lock only while it runs, so another program can
// write in between; a file that another program is writing is waited for a moment
// (SQLite's busy timeout) before the lookup fails as busy.
class ZipFiles {
public:
    // Throws EngineError (the file named as `folder`/name, or the bare name for ".") for a
    // missing, damaged or foreign file: the verdict qrx gives on the same file.
    explicit ZipFiles(const std::filesystem::path& folder);

    // Every row the request finds, in its index's order.
    std::vector<FoundRow> Find(const LookupRequest& request, const Companions& companions = {});
    // Whether QRX.DBZ holds coordinates.
    bool HasCoordinates() const { return coordinates_->Present(); }
    NearRows Near(std::string_view centre, double radius, DistanceUnit unit,
                  const Companions& companions = {});
    // The distance of two zip codes (Coordinates::Between).
    ZipDistance Between(std::string_view from, std::string_view to);
    // The distinct cities (or counties: `counties`) of a state, in the comparison's order.
    std::vector<std::string> NamesInState(std::string_view state, bool counties);
    // The first line of QRX.LBL; kDefaultCaption when there is none. Throws
    // base::FileError when it exists but cannot be read.
    std::string Caption() const;
    const std::string& ZipWhere() const { return zipWhere_; }

private:
    // Appends the rows the request finds to `found`, inside the engine's read.
    void FindRows(const LookupRequest& request, const Companions& companions,
                  std::vector<FoundRow>& found);
    void OpenCompanions(const Companions& companions);
    void ReadCompanions(FoundRow& row, const Companions& companions);
    // Where each row's zip code lies (one read of the coordinate tables).
    void Locate(std::vector<FoundRow>& rows);

    std::filesystem::path folder_;
    std::string zipWhere_;  // QRX.DBZ as messages name it
    Engine engine_{Access::ReadOnly};
    std::optional<std::filesystem::path> extraFile_, memoFile_;  // TAX.DBZ, MEMO.DBZ if found
    bool hasExtra_ = false, hasMemo_ = false;                    // opened
    // On the engine's connection: destroyed (their statements finalized) before it.
    std::unique_ptr<Coordinates> coordinates_;
    Statement zipRows_;  // the QRXInfo rows of one zip code, for Near
};

}  // namespace zipdb
