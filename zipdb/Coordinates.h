#pragma once
// Where each zip code lies: the coordinate tables beside QRXInfo in QRX.DBZ, written by the
// generator, and the questions asked of them (where is a zip code, how far apart are two,
// which lie within a distance of one).
//
// Format, in the database file of QRXInfo (see FileFormat.h for the rest). Two layouts: the
// packed one, which the generator and repair write, and the one row per zip code of earlier
// releases, which every reader, the check, repair and isampack still take.
//
// Both order the points by a key, for the radius search: from the top bit down, the latitude
// band floor((latitude + 90) * 2) (9 bits), the longitude floor((longitude + 180) * 1e6)
// (29 bits), and a number that tells apart the points of one band and longitude (24 bits),
// in the order the writer was given them. A box is then one range of keys per band. Each zip
// code has one point (not one per QRXInfo row: a zip code with several rows has the
// coordinates of its first data line): the zip code as QRXInfo stores it (without trailing
// spaces), decimal degrees, and the GeoNames accuracy mark (1 estimated, 4 from the place's
// own entry, 6 the centroid of its addresses or shape; none when the source gives none).
//
// The packed layout:
//   CREATE TABLE qrx_geo_runs(run_id INTEGER PRIMARY KEY, points BLOB NOT NULL)
//       the points in key order, in runs of consecutive points of one latitude band: run_id
//       is the key of the run's first point, points the run (PointRun.h), small enough that
//       a row never needs an overflow page (so a damaged file's rows are read page by page).
//   CREATE TABLE qrx_geo_zips(first_zip TEXT PRIMARY KEY, points BLOB NOT NULL) WITHOUT ROWID
//       the same points in the byte order of their zip codes, in runs: first_zip is the run's
//       first zip code, so a zip code's point is in the last run whose first_zip is not after
//       it. Runs small enough to stay on their page in that b-tree as well.
//
// The layout of one row per zip code:
//   CREATE TABLE qrx_geo(geo_id INTEGER PRIMARY KEY, zip_code TEXT NOT NULL,
//                        latitude REAL NOT NULL, longitude REAL NOT NULL, accuracy INTEGER)
//       geo_id the key, accuracy NULL when there is none.
//   CREATE UNIQUE INDEX qrx_geo_zip ON qrx_geo(zip_code)
//       a zip code's point.
//
// All are plain b-trees, written in one pass each: an R*Tree finds the same points but costs
// the generator several times as much to fill.
//
// A database built from data files without coordinates has none of them: it is the database
// of before, and every question answers NoCoordinateTable. They are written inside the
// generator's one build, so an old database never gets new coordinates or the
// other way round. QRXInfo rows added or deleted later do not change them; the questions
// answer for the zip codes that QRXInfo holds now.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/Geo.h"
#include "zipdb/Engine.h"

struct sqlite3_stmt;

namespace zipdb {

class Connection;
struct NearRoom;
struct NearHits;

// The distances of base/Geo.h, which the questions below answer in.
using base::DistanceUnit;
using base::FromKm;
using base::GeoPoint;
using base::GreatCircleKm;
using base::TenthsText;
using base::ToKm;

// The tables of the packed layout.
inline constexpr const char* PointRunTable = "qrx_geo_runs";
inline constexpr const char* ZipRunTable = "qrx_geo_zips";
// The table and index of the layout of one row per zip code.
inline constexpr const char* CoordinateTable = "qrx_geo";
inline constexpr const char* CoordinateZipIndex = "qrx_geo_zip";

enum class CoordinateLayout {
    Packed,  // what is written now
    Rows,    // one row per zip code, as earlier releases wrote
};

// What the user is told when a database has no coordinates.
inline constexpr const char* HowToAddCoordinates =
    "The database has no coordinates: prepare the data files with qrxprep, then build the "
    "database again with qrxgen.";

// One schema entry of the coordinate tables, as SQLite keeps it in sqlite_schema (sql is
// empty for SQLite's own index of a UNIQUE column).
struct CoordinateSchemaEntry {
    std::string type, name, sql;
    bool hasSql = true;
    std::string table;  // the table of the entry (its own name for a table)
};
// Every entry the coordinate tables of a layout add to a file, with the exact SQL this
// SQLite writes: what the structural check accepts beside QRXInfo (all of one layout).
const std::vector<CoordinateSchemaEntry>& CoordinateSchema(
    CoordinateLayout layout = CoordinateLayout::Packed);
// Whether `name` (ignoring case) is one of the entries of either layout: never a file's
// data table.
bool IsCoordinateEntry(std::string_view name);
// The layout `name` (ignoring case) is an entry of, if any.
std::optional<CoordinateLayout> CoordinateLayoutOf(std::string_view name);

// A point's key without the number within its band and longitude (the low 24 bits zero).
std::int64_t PlaceKeyOf(GeoPoint point);
// The number of points one band and longitude can hold: the keys' low bits.
inline constexpr std::int64_t PlaceNumbers = std::int64_t(1) << 24;

// One zip code's location. accuracy 0: the source gave none.
struct ZipPoint {
    std::string zipCode;
    GeoPoint point;
    int accuracy = 0;
};

// Reads latitude and longitude from the texts of a data line's extra fields: decimal
// degrees within range, blanks around them allowed. None for anything else.
std::optional<GeoPoint> ParseGeoPoint(std::string_view latitude, std::string_view longitude);

// The first point of each zip code, as a writer collects them: 24 bytes a zip code and its
// text in one shared buffer, and a look-up that costs a bit test for the common five-digit
// zip codes, so that a point can be looked for on every data line.
class FirstPoints {
public:
    bool Has(std::string_view zipCode) const;
    // Adds the point unless the zip code has one already; false when it had.
    bool Add(std::string_view zipCode, GeoPoint point, int accuracy);

    std::size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    std::string_view ZipCode(std::size_t i) const;
    GeoPoint Point(std::size_t i) const { return entries_[i].point; }
    int Accuracy(std::size_t i) const { return entries_[i].accuracy; }

private:
    static constexpr std::size_t FiveDigitCodes = 100000;
    // The zip code's number when it is five ASCII digits, else none.
    static std::optional<std::size_t> FiveDigits(std::string_view zipCode);

    struct Entry {
        GeoPoint point;
        std::uint32_t zipEnd;  // the zip code is zipTexts_ from the previous entry's end
        std::int32_t accuracy;
    };
    std::vector<Entry> entries_;
    std::string zipTexts_;
    std::vector<bool> fiveDigits_;            // the five-digit zip codes that have a point
    std::unordered_set<std::string> others_;  // the other zip codes that have one
};

// Adds the coordinate tables to the database file `file` (which holds QRXInfo and no
// coordinate tables yet) in one transaction. The first point of a zip code counts; later
// ones are left out. Writes nothing when there are no points. Throws EngineError.
void WriteCoordinates(const std::filesystem::path& file, const FirstPoints& points);
void WriteCoordinates(const std::filesystem::path& file, const std::vector<ZipPoint>& points);

// The first damaged run of the packed coordinate tables of the connection's main database,
// if any (none for the other layout or none at all): for a check that reads every page.
std::optional<std::string> DamagedCoordinateRun(Connection& connection);

enum class GeoStatus {
    Found,
    NoCoordinateTable,  // the database has no coordinates at all (HowToAddCoordinates)
    UnknownZipCode,     // QRXInfo has no row of the zip code
    NoCoordinates,      // the zip code is there, but without coordinates
};

struct ZipLocation {
    GeoStatus status = GeoStatus::UnknownZipCode;
    ZipPoint zip;  // Found: the zip code's point
};

struct NearZip {
    std::string zipCode;
    double km = 0;
    GeoPoint point;  // where it lies
};

struct NearResult {
    GeoStatus status = GeoStatus::UnknownZipCode;  // the centre's
    ZipLocation centre;
    // Found: the centre first (at 0), then every other zip code within the distance,
    // nearest first, equal distances in zip code order.
    std::vector<NearZip> zips;
};

// The zip codes within a distance of a centre, as a list that shows a few at a time takes
// them: each one a distance, a point and a zip code in one text shared by all (no string of
// its own until a row is asked for), in NearResult's order (the centre first, then nearest
// first, equal distances in zip code order). The order is made only as far as rows are
// asked for: the first screenful at once, the rest when a row past it is first asked for.
// A list over a long distance may hold at first only its size and the points of its first
// screenful: the rest is read, through the Coordinates that made it (which must outlive it),
// when a row past that is first asked for (an EngineError then when the file cannot be read).
class NearList {
public:
    struct Order;  // the order's room
    // `order`: the room of an earlier list, or null.
    NearList(std::unique_ptr<NearHits> found, std::unique_ptr<Order> order,
             std::string_view centreZip);
    ~NearList();
    NearList(const NearList&) = delete;
    NearList& operator=(const NearList&) = delete;

    std::size_t Size() const;
    // Row `row` of the order; throws std::out_of_range from Size() on.
    NearZip Row(std::size_t row) const;
    std::string_view ZipCode(std::size_t row) const;
    double Km(std::size_t row) const;
    // Puts every row in its place at once: for a caller that reads them all.
    void OrderAll() const;

private:
    // The place in `found_` of row `row`, the order made that far.
    std::uint32_t At(std::size_t row) const;
    // Sort keys for the points of `found_` from `first` on.
    void KeysFrom(std::size_t first) const;
    // Reads the points not read yet, if any.
    void Complete() const;
    friend class Coordinates;  // takes the room back from a list it alone holds
    std::unique_ptr<NearHits> found_;
    std::unique_ptr<Order> order_;
    std::string centre_;
    // The list's size, and what reads its other points: true when it appended them to the
    // points found, false when it put there every point of the list as the file holds them
    // now (the file changed since).
    mutable std::size_t size_ = 0;
    mutable std::function<bool(NearHits& found)> rest_;
};

struct NearListResult {
    GeoStatus status = GeoStatus::UnknownZipCode;  // the centre's
    ZipLocation centre;
    std::shared_ptr<const NearList> list;  // Found: the centre and the zip codes within
};

struct ZipPlace {
    std::string area, city, state, county;
};

struct ZipDistance {
    ZipLocation from, to;
    double km = 0;  // when both are Found
    bool Found() const { return from.status == GeoStatus::Found && to.status == GeoStatus::Found; }
};

// The questions, on a connection of its own to a QRX.DBZ that the program has opened (and
// checked) through the engine. Each question is one short read; no lock is held between.
class Coordinates {
public:
    // The largest file PrepareNear reads at once, not on a thread of its own.
    static constexpr std::int64_t PrepareAtOnceUpToBytes = std::int64_t(48) << 20;
    // Throws EngineError when the file cannot be opened. Access::ReadOnly opens it
    // read-only (for a program that never writes). PrepareNear reads a file of more than
    // `prepareAtOnceUpTo` bytes on a thread of its own.
    explicit Coordinates(const std::filesystem::path& file, Access access = Access::ReadWrite,
                         std::int64_t prepareAtOnceUpTo = PrepareAtOnceUpToBytes);
    // On a connection whose main database is the QRX.DBZ (an engine's, Engine::Shared):
    // no second connection, and the file's schema is not read again. The connection must
    // outlive the object; `where` names the file in messages.
    Coordinates(Connection& connection, std::string where);
    ~Coordinates();
    Coordinates(const Coordinates&) = delete;
    Coordinates& operator=(const Coordinates&) = delete;

    // Whether the file has the coordinate tables (read when the object is made).
    bool Present() const { return present_; }

    // Zip codes are compared as QRXInfo compares them; the text is taken without trailing
    // blanks.
    ZipLocation Locate(std::string_view zipCode);
    // Locate of each zip code, in one read.
    std::vector<ZipLocation> LocateEach(const std::vector<std::string>& zipCodes);
    NearResult Near(std::string_view centre, double radius, DistanceUnit unit);
    // Near's answer as a NearList: for the near list window, which shows a few rows of it.
    // Over a long distance in the packed layout, on a connection of its own, the runs wholly
    // within the distance are counted without their distances, and the list holds at first
    // only the points of the runs across its edge and of the nearest runs: enough for its
    // size and first screenful (the rest is read when asked for).
    NearListResult NearInList(std::string_view centre, double radius, DistanceUnit unit);
    // Reads now what a long near search needs to know of the whole file (which points QRXInfo
    // no longer holds) unless it is known for the file as it is: for a program about to ask
    // for the centre and the distance, so that the answer comes without it. On a connection
    // of its own only (another's data version would not tell when to read it again). In a file
    // of the size of the shipped data's few times over it reads at once; in a larger one, where
    // the reading would hold up the prompt, it starts it on a thread and a connection of their
    // own and returns: a question takes what the thread read if the file has not changed since
    // (a long one waits for the thread, a short one does without it until it is done).
    void PrepareNear();
    // Waits for the reading PrepareNear started on its thread, if any; whether it read all
    // (for tests).
    bool WaitForPreparedNear();
    // Near with every point within the distance, also those of zip codes that QRXInfo no
    // longer holds: for a caller that reads each zip code's rows anyway (and so finds none
    // for those), without a look into QRXInfo for every point the search comes to.
    NearResult NearPoints(std::string_view centre, double radius, DistanceUnit unit);
    ZipDistance Between(std::string_view from, std::string_view to);
    // The place fields of the zip code's first QRXInfo row (the row its coordinates belong
    // to), without trailing spaces; none when QRXInfo has no row of it.
    std::optional<ZipPlace> Place(std::string_view zipCode);
    // Place of each zip code, in one read (each sought in the zip codes' order).
    std::vector<std::optional<ZipPlace>> PlaceEach(const std::vector<std::string>& zipCodes);

private:
    ZipLocation LocateRead(std::string_view zipCode);
    std::optional<ZipPlace> PlaceRead(std::string_view zipCode);
    // Near (`held`: only zip codes that QRXInfo holds) or NearPoints.
    NearListResult Search(std::string_view centre, double radius, DistanceUnit unit, bool held);
    // The point of a zip code found in QRXInfo (location.zip.zipCode, as stored), NoCoordinates
    // when it has none: Found with the point when it has.
    void ReadPoint(ZipLocation& location);

    void ReadPresence();
    // Leaves out of a long search's points those whose zip code QRXInfo does not hold.
    void LeaveOutUnheld(NearHits& found);
    // The same for a short search's, which come to few of the file's points.
    void LeaveOutUnheldNear(NearHits& found);
    // Every row of `found` in order, its room kept for the next search.
    NearResult AllRows(NearListResult found);
    // Reads which points of the file QRXInfo does not hold, and in the packed layout each run's
    // box and size, unless known for its data version.
    // `wait`: for the reading PrepareNear started, when it is still running (else it is
    // taken only if done).
    void KnowUnheld(bool wait = true);
    class PointSource;  // the points of the file's layout
    class PackedPoints;
    class PointRows;
    // What KnowUnheld reads, through `connection` and its point source: into `room`'s unheld
    // zip codes, their points and the runs. `rows`: ZipRows on that connection.
    static void ReadUnheld(Connection& connection, PointSource& source, PackedPoints* packed,
                           sqlite3_stmt* rows, const std::string& where, NearRoom& room);
    // Takes what PrepareNear's thread read into room_ (waiting for it when `wait`), as known for
    // the data version `now`: true when it read all and the file is as it was then. The thread
    // has ended when it returns true.
    bool TakePrepared(bool wait, std::int64_t now);
    std::int64_t DataVersion();
    // NearInList over a long distance in the packed layout: whole runs within the distance
    // counted, and read only as far as the first screenful needs.
    NearListResult ListFar(NearListResult result, double km);

    std::unique_ptr<Connection> owned_;  // the connection of its own, when it has one
    Connection* connection_;
    struct Statements;  // Locate's, prepared once; finalized before the connection closes
    std::unique_ptr<Statements> statements_;
    std::unique_ptr<PointSource> source_;
    PackedPoints* packed_ = nullptr;  // source_ in the packed layout
    std::unique_ptr<NearRoom> room_;  // the near search's memory, kept for the next
    std::string where_;               // the file, for messages
    bool present_ = false;
    std::filesystem::path file_;  // the file, when the connection is the object's own
    std::int64_t prepareAtOnceUpTo_ = PrepareAtOnceUpToBytes;
    struct Prepared;  // PrepareNear's reading on a thread: ended before the object is gone
    std::unique_ptr<Prepared> prepared_;
};

}  // namespace zipdb
