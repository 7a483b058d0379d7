#include "zipdb/Coordinates.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/NoCase.h"
#include "base/SafeText.h"
#include "base/Trim.h"
#include "zipdb/Connection.h"
#include "zipdb/Engine.h"
#include "zipdb/PointRun.h"
#include "zipdb/TextCompare.h"

namespace zipdb {

namespace {

using base::BoxesAround;
using base::GeoBox;

// The tables of the packed layout, as Coordinates.h describes them.
constexpr const char* RunTableSql =
    "CREATE TABLE qrx_geo_runs(run_id INTEGER PRIMARY KEY, points BLOB NOT NULL)";
constexpr const char* ZipRunTableSql =
    "CREATE TABLE qrx_geo_zips(first_zip TEXT PRIMARY KEY, points BLOB NOT NULL) WITHOUT ROWID";

// The table and its index of the layout of one row per zip code: the row id puts the points
// in the order of the radius search.
constexpr const char* TableSql =
    "CREATE TABLE qrx_geo(geo_id INTEGER PRIMARY KEY, zip_code TEXT NOT NULL, "
    "latitude REAL NOT NULL, longitude REAL NOT NULL, accuracy INTEGER)";
constexpr const char* ZipIndexSql = "CREATE UNIQUE INDEX qrx_geo_zip ON qrx_geo(zip_code)";

constexpr int LongitudeShift = 24;              // below it: the number within a place
constexpr int BandShift = LongitudeShift + 29;  // 360e6 millionths fit in 29 bits
static_assert(PlaceNumbers == std::int64_t(1) << LongitudeShift);

// The band and longitude parts are monotonic in the degrees, so the points of a box lie
// between the keys of its corners.
std::int64_t Band(double latitude) { return std::int64_t(std::floor((latitude + 90) * 2)); }
std::int64_t PlaceKey(std::int64_t band, double longitude) {
    return band << BandShift | std::int64_t(std::floor((longitude + 180) * 1e6)) << LongitudeShift;
}

// What a row's record adds to its run beside the run itself (header, key, margin), within
// the most a b-tree cell holds on its page.
constexpr std::size_t RowOverhead = 64;

// LocateEach walks the ZIP index from this many zip codes on, stepping up to WalkAhead
// entries towards the next one before it seeks instead (a seek costs about as much).
constexpr std::size_t MergeFrom = 16;
constexpr int WalkAhead = 12;

// Degrees may stand between blanks and tabs in a data line's field.
std::string_view TrimBlanksAndTabs(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The value of a plain decimal ("-86.4804": a sign, digits, a point, digits) of at most 15
// digits, or none for any other text. Its digits as a whole number and the power of ten are
// both exact doubles, so their quotient is the correctly rounded value, exactly what
// from_chars gives, at a fraction of its cost.
std::optional<double> PlainDecimal(std::string_view text) {
    std::size_t at = text.empty() || text[0] != '-' ? 0 : 1;
    std::int64_t digits = 0;
    int count = 0, fraction = -1;  // fraction: the digits after the point, -1 before it
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && fraction < 0) {
            fraction = 0;
        } else if (c >= '0' && c <= '9' && count < 15) {
            digits = digits * 10 + (c - '0');
            ++count;
            if (fraction >= 0) ++fraction;
        } else {
            return std::nullopt;
        }
    }
    if (count == 0) return std::nullopt;
    static constexpr double Powers[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double value = double(digits) / Powers[fraction < 0 ? 0 : fraction];
    return text[0] == '-' ? -value : value;
}

std::optional<double> ParseDegrees(std::string_view text, double limit) {
    text = TrimBlanksAndTabs(text);
    if (const std::optional<double> plain = PlainDecimal(text))
        return std::abs(*plain) > limit ? std::nullopt : plain;
    double value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value) ||
        std::abs(value) > limit)
        return std::nullopt;
    return value;
}

// Beyond this distance (in km) the near search checks the zip codes within it against QRXInfo
// in one walk of the ZIP index: over such a distance nearly every point of the boxes is within
// it, and a walk costs less than a seek for each.
constexpr double kWalkHeldFromKm = 500;

double RadiusKm(double radius, DistanceUnit unit) {
    return radius >= 0 ? ToKm(radius, unit) : 0;  // NaN counts as 0 as well
}

// The pages of the file that the questions on a connection of their own keep in memory.
constexpr int kQuestionCachePages = 128;

// The most zip codes short searches keep what they found of (some 64 bytes each).
constexpr std::size_t kKnownAtMost = 32768;

}  // namespace

const std::vector<CoordinateSchemaEntry>& CoordinateSchema(CoordinateLayout layout) {
    // SQLite keeps a CREATE statement's text as written when it is written as SQLite would
    // put it ("CREATE TABLE name(...)", "CREATE UNIQUE INDEX name ..."), as all are: the
    // entries are those texts themselves, with no database to make at every start (the
    // test makes the tables and compares).
    static const std::vector<CoordinateSchemaEntry> packed = {
        {"table", PointRunTable, RunTableSql, true, PointRunTable},
        {"table", ZipRunTable, ZipRunTableSql, true, ZipRunTable},
    };
    static const std::vector<CoordinateSchemaEntry> rows = {
        {"table", CoordinateTable, TableSql, true, CoordinateTable},
        {"index", CoordinateZipIndex, ZipIndexSql, true, CoordinateTable},
    };
    return layout == CoordinateLayout::Packed ? packed : rows;
}

std::optional<CoordinateLayout> CoordinateLayoutOf(std::string_view name) {
    for (const CoordinateLayout layout : {CoordinateLayout::Packed, CoordinateLayout::Rows})
        for (const CoordinateSchemaEntry& e : CoordinateSchema(layout))
            if (base::EqualNoCase(e.name, name)) return layout;
    return std::nullopt;
}

bool IsCoordinateEntry(std::string_view name) { return CoordinateLayoutOf(name).has_value(); }

std::int64_t PlaceKeyOf(GeoPoint point) { return PlaceKey(Band(point.latitude), point.longitude); }

std::optional<GeoPoint> ParseGeoPoint(std::string_view latitude, std::string_view longitude) {
    const std::optional<double> lat = ParseDegrees(latitude, 90);
    const std::optional<double> lon = ParseDegrees(longitude, 180);
    if (!lat || !lon) return std::nullopt;
    return GeoPoint{*lat, *lon};
}

std::optional<std::size_t> FirstPoints::FiveDigits(std::string_view zipCode) {
    if (zipCode.size() != 5) return std::nullopt;
    std::size_t number = 0;
    for (const char c : zipCode) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + std::size_t(c - '0');
    }
    return number;
}

bool FirstPoints::Has(std::string_view zipCode) const {
    if (const std::optional<std::size_t> number = FiveDigits(zipCode))
        return !fiveDigits_.empty() && fiveDigits_[*number];
    return others_.contains(std::string(zipCode));
}

bool FirstPoints::Add(std::string_view zipCode, GeoPoint point, int accuracy) {
    if (const std::optional<std::size_t> number = FiveDigits(zipCode)) {
        if (fiveDigits_.empty()) fiveDigits_.resize(FiveDigitCodes);
        if (fiveDigits_[*number]) return false;
        fiveDigits_[*number] = true;
    } else if (!others_.emplace(zipCode).second) {
        return false;
    }
    if (zipTexts_.size() + zipCode.size() > UINT32_MAX)
        throw EngineError("too many zip codes for the coordinates");
    zipTexts_ += zipCode;
    entries_.push_back({point, std::uint32_t(zipTexts_.size()), accuracy});
    return true;
}

std::string_view FirstPoints::ZipCode(std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : entries_[i - 1].zipEnd;
    return std::string_view(zipTexts_).substr(start, entries_[i].zipEnd - start);
}

void WriteCoordinates(const std::filesystem::path& file, const std::vector<ZipPoint>& points) {
    FirstPoints first;
    for (const ZipPoint& zip : points) first.Add(zip.zipCode, zip.point, zip.accuracy);
    WriteCoordinates(file, first);
}

namespace {

// Packs points, in the order given, into runs of at most `limit` bytes (and, given their
// `keys` in that order, of one latitude band) and calls store(first, run) with each run's
// first place in the order.
template <class Store>
void PackRuns(const FirstPoints& points, const std::vector<std::size_t>& order, std::size_t limit,
              const std::vector<std::int64_t>* keys, Store store) {
    const auto band = [&](std::size_t i) { return (*keys)[i] >> BandShift; };
    std::string run;
    std::size_t first = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::size_t p = order[i];
        const std::size_t bytes = PointRunBytes(points.ZipCode(p), points.Accuracy(p));
        if (!run.empty() && (run.size() + bytes > limit || (keys && band(i) != band(first)))) {
            store(first, run);
            run.clear();
        }
        if (run.empty()) first = i;
        AppendPoint(run, points.ZipCode(p), points.Point(p), points.Accuracy(p));
    }
    if (!run.empty()) store(first, run);
}

}  // namespace

void WriteCoordinates(const std::filesystem::path& file, const FirstPoints& points) {
    if (points.Empty()) return;
    const std::string where = file.filename().string();
    const char* doing = "writing the coordinates";
    // Each zip code's point in key order, with its key.
    std::vector<std::int64_t> placeKeys(points.Size());
    for (std::size_t i = 0; i < points.Size(); ++i) placeKeys[i] = PlaceKeyOf(points.Point(i));
    std::vector<std::size_t> order(points.Size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::stable_sort(
        order, [&](std::size_t a, std::size_t b) { return placeKeys[a] < placeKeys[b]; });
    std::vector<std::int64_t> keys(order.size());
    std::int64_t number = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        number = i > 0 && placeKeys[order[i]] == placeKeys[order[i - 1]] ? number + 1 : 0;
        if (number == PlaceNumbers)
            throw EngineError(where + ": too many zip codes at one place for the coordinates");
        keys[i] = placeKeys[order[i]] | number;
    }

    Connection connection;
    connection.Open(file, where);
    WriteScope write(connection, Connection::Mode::Bulk, where, doing);
    std::size_t pageSize = 4096;
    {
        Statement size = connection.Prepare("PRAGMA main.page_size", where, doing);
        if (connection.Step(size.get(), where, doing))
            pageSize = std::size_t(ColumnInt(size.get(), 0));
    }
    // The most a cell keeps on its page: in a table's b-tree, and in an index's (which a
    // table without row ids is).
    const std::size_t tableCell = pageSize - 35, indexCell = (pageSize - 12) * 64 / 255 - 23;
    connection.Exec(RunTableSql, where, doing);
    connection.Exec(ZipRunTableSql, where, doing);
    Statement insertRun =
        connection.Prepare("INSERT INTO main.qrx_geo_runs VALUES (?1, ?2)", where, doing);
    PackRuns(points, order, tableCell - RowOverhead, &keys,
             [&](std::size_t first, const std::string& run) {
                 sqlite3_bind_int64(insertRun.get(), 1, keys[first]);
                 sqlite3_bind_blob(insertRun.get(), 2, run.data(), int(run.size()), SQLITE_STATIC);
                 connection.Step(insertRun.get(), where, doing);
                 sqlite3_reset(insertRun.get());
             });
    // The zip codes in their byte order: mostly the order they came in already.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto zipLess = [&](std::size_t a, std::size_t b) {
        return points.ZipCode(a) < points.ZipCode(b);
    };
    if (!std::ranges::is_sorted(order, zipLess)) std::ranges::sort(order, zipLess);
    Statement insertZips =
        connection.Prepare("INSERT INTO main.qrx_geo_zips VALUES (?1, ?2)", where, doing);
    // The first zip code stands beside the run in the cell: room for the longest.
    PackRuns(points, order, indexCell - RowOverhead - 256, nullptr,
             [&](std::size_t first, const std::string& run) {
                 const std::string_view zip = points.ZipCode(order[first]);
                 sqlite3_bind_text(insertZips.get(), 1, zip.data(), int(zip.size()), SQLITE_STATIC);
                 sqlite3_bind_blob(insertZips.get(), 2, run.data(), int(run.size()), SQLITE_STATIC);
                 connection.Step(insertZips.get(), where, doing);
                 sqlite3_reset(insertZips.get());
             });
    insertRun.reset();
    insertZips.reset();
    write.Commit(where, doing);
}

struct Coordinates::Statements {
    Statement row, rows, held, place, version;
};

namespace {

// One walk of a statement whose rows, from the key ?1 on, come in the order of their first
// column: to each of a series of keys in that order in turn, stepping over up to WalkAhead
// rows towards the next key and seeking (binding ?1 anew) over a longer gap.
class Walk {
public:
    Walk(Connection& connection, sqlite3_stmt* s, const std::string& where)
        : connection_(connection), s_(s), reset_(s), where_(where) {}

    // Whether the walk reached a row whose key equals `key` (Key() and the columns are
    // that row's: the first of its key); `compare` is the order's.
    template <class Compare>
    bool To(std::string_view key, Compare compare) {
        for (int n = 0; bound_ && onRow_ && n < WalkAhead && compare(key_, key) < 0; ++n) Step();
        if (!bound_ || (onRow_ && compare(key_, key) < 0)) {
            sqlite3_reset(s_);
            BindText(s_, 1, key);
            bound_ = true;
            Step();
        }
        return onRow_ && compare(key_, key) == 0;
    }
    // The row's key, valid until the walk moves on.
    std::string_view Key() const { return key_; }

private:
    void Step() {
        onRow_ = connection_.Step(s_, where_, "reading");
        if (!onRow_) return;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s_, 0));
        key_ = text ? std::string_view(text, std::size_t(sqlite3_column_bytes(s_, 0)))
                    : std::string_view();
    }

    Connection& connection_;
    sqlite3_stmt* s_;
    ResetOnExit reset_;
    const std::string& where_;
    bool bound_ = false, onRow_ = false;
    std::string_view key_;  // the current row's, in SQLite's buffer
};

// The statement of a walk of QRXInfo's ZIP index from the zip code ?1 on, prepared once.
Statement& ZipRows(Connection& connection, Statement& rows, const std::string& where) {
    return connection.PrepareOnce(
        rows,
        "SELECT \"ZipCode\" FROM main.\"QRXInfo\" WHERE \"ZipCode\" >= ?1 "
        "ORDER BY \"ZipCode\", qrx_row",
        where, "reading");
}

// A number and a place: what the near search sorts instead of its rows.
struct SortKey {
    std::uint64_t key;
    std::uint32_t at;
};

// Sorts `keys` by key, equal keys in the order they came (a byte at a time from the lowest,
// skipping the bytes that all keys share): a few passes over the keys in place of the
// comparisons of a sort.
template <class Key>
void RadixSort(std::vector<Key>& keys, std::vector<Key>& other) {
    other.resize(keys.size());
    // The counts of every byte in one pass: an order of the keys does not change them.
    std::size_t counts[8][256] = {};
    for (const Key& k : keys)
        for (int byte = 0; byte < 8; ++byte) ++counts[byte][(k.key >> (byte * 8)) & 0xff];
    for (int byte = 0; byte < 8; ++byte) {
        std::size_t* count = counts[byte];
        if (std::any_of(count, count + 256, [&](std::size_t n) { return n == keys.size(); }))
            continue;
        std::size_t start = 0;
        for (std::size_t i = 0; i < 256; ++i) start += std::exchange(count[i], start);
        const int shift = byte * 8;
        for (const Key& k : keys) other[count[(k.key >> shift) & 0xff]++] = k;
        keys.swap(other);
    }
}

// Sorts each run of equal keys by `less` of the places.
template <class Iterator, class Less>
void SortTies(Iterator begin, Iterator end, Less less) {
    using Key = typename std::iterator_traits<Iterator>::value_type;
    for (Iterator run = begin; run != end;) {
        Iterator stop = std::find_if(run, end, [&](const Key& k) { return k.key != run->key; });
        if (stop - run > 1)
            std::sort(run, stop, [&](const Key& a, const Key& b) { return less(a.at, b.at); });
        run = stop;
    }
}

// A zip code as TextOrder sorts it: its first 8 bytes as a number in their order (which
// decides most comparisons) and as text, with its place in the rows. A zip code of up to 8
// bytes is read from here, so that its row need not be fetched from all over memory.
struct TextKey {
    std::uint64_t key;
    std::uint32_t at;
    std::uint32_t size;
    char text[8];
};

TextKey TextKeyOf(std::string_view zipCode, std::uint32_t at) {
    TextKey k{0, at, std::uint32_t(zipCode.size()), {}};
    for (std::size_t i = 0; i < 8; ++i) {
        const char c = i < zipCode.size() ? zipCode[i] : '\0';
        k.text[i] = c;
        k.key = k.key << 8 | static_cast<unsigned char>(c);
    }
    return k;
}

}  // namespace

// The points a near search found, as it collects them: the distance and the point, and the
// zip code in a text shared by all (32 bytes a point, copied from the runs as they are read,
// and no string of its own until the answer is made, in its order, at the end).
struct NearHit {
    double km;
    GeoPoint point;
    std::uint32_t zipAt, zipSize;
};
struct NearHits {
    std::vector<NearHit> hits;
    std::string zipTexts;

    std::string_view Zip(std::size_t i) const {
        return std::string_view(zipTexts).substr(hits[i].zipAt, hits[i].zipSize);
    }
    void Add(double km, GeoPoint point, std::string_view zip) {
        hits.push_back({km, point, std::uint32_t(zipTexts.size()), std::uint32_t(zip.size())});
        zipTexts.append(zip);
    }
};

// What a near search works in, kept from one search to the next: the memory of an answer
// of every point is then not asked of the system (and cleared by it) at every search.
struct NearRoom {
    NearHits found;
    std::unique_ptr<NearList::Order> order;
    std::vector<TextKey> textKeys, otherTextKeys;
    std::vector<bool> held;
    // The zip codes of points that QRXInfo does not hold, as of the file's data version
    // `unheldVersion` (none known before the first long search), on a connection of the
    // object's own: they stay so until another connection writes, since this one never does.
    std::optional<std::int64_t> unheldVersion;
    std::unordered_set<std::string> unheld;
    // What short searches on a connection of the object's own found of zip codes, held or
    // not, as of the data version `knownVersion`: a later one near by looks up only those it
    // has not met (at most kKnownAtMost are kept).
    std::optional<std::int64_t> knownVersion;
    std::unordered_map<std::string, bool> known;
    std::vector<GeoPoint> unheldPoints;  // their points, one for each point of the file
    bool Unheld(std::string_view zip) const {
        return !unheld.empty() && unheld.contains(std::string(zip));
    }
    // Each run of the packed layout as of `unheldVersion`, in key order: its key, how many
    // points it holds and the box they lie in (what a long search needs of a run it need
    // not read).
    struct Run {
        std::int64_t id;
        std::uint32_t points;
        GeoBox box;
    };
    std::vector<Run> runs;
};

namespace {

std::string_view ZipOf(const TextKey& k, const NearHits& found) {
    return k.size <= 8 ? std::string_view(k.text, k.size) : found.Zip(k.at);
}

// The zip codes found in their order under the text comparison. Zip codes of digits (and
// most others) are in the same order byte by byte, which sorts far faster: it is checked,
// and the comparison sorts them only when it differs.
// `keys` and `other` are the sort's room, kept from one search to the next.
void TextOrder(const NearHits& found, std::vector<TextKey>& keys, std::vector<TextKey>& other) {
    keys.resize(found.hits.size());
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = TextKeyOf(found.Zip(i), i);
    RadixSort(keys, other);
    SortTies(keys.begin(), keys.end(),
             [&](std::uint32_t a, std::uint32_t b) { return found.Zip(a) < found.Zip(b); });
    auto textLess = [&](const TextKey& a, const TextKey& b) {
        return CompareText(ZipOf(a, found), ZipOf(b, found)) < 0;
    };
    if (!std::ranges::is_sorted(keys, textLess)) std::ranges::sort(keys, textLess);
}

// Keeps of `found` the hits i for which held(i), in their order.
template <typename Held>
void KeepHits(NearHits& found, Held held) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < found.hits.size(); ++i)
        if (held(i)) found.hits[kept++] = found.hits[i];
    found.hits.resize(kept);
}

// Marks in room.held which of `found` QRXInfo holds: the zip codes in the ZIP index's order
// and one walk of that index (`rows`, ZipRows), stepping over short gaps.
void MarkHeld(Connection& connection, sqlite3_stmt* rows, const std::string& where,
              const NearHits& found, NearRoom& room) {
    std::vector<bool>& held = room.held;
    held.assign(found.hits.size(), false);
    Walk walk(connection, rows, where);
    TextOrder(found, room.textKeys, room.otherTextKeys);
    for (const TextKey& k : room.textKeys)
        held[k.at] = walk.To(ZipOf(k, found), [](std::string_view a, std::string_view b) {
            return a == b ? 0 : CompareText(a, b);  // mostly the same bytes
        });
}

}  // namespace

// The order of a near list: a number for each point that sorts it (the distance in metres,
// so a few bytes to sort by; 0 for the centre alone), points of one number then by their
// exact distances and zip codes. `sorted` rows from the first are in their places.
struct NearList::Order {
    std::vector<SortKey> keys, other;
    std::size_t sorted = 0;
};

namespace {

// The rows a list window shows at most: ordered first, with one pass over the points.
constexpr std::size_t Screenful = 256;

// The order of two points of one sort number: by their exact distances, then zip codes.
bool TieBefore(const NearHits& found, std::uint32_t a, std::uint32_t b) {
    if (found.hits[a].km != found.hits[b].km) return found.hits[a].km < found.hits[b].km;
    return found.Zip(a) < found.Zip(b);
}

}  // namespace

NearList::NearList(std::unique_ptr<NearHits> found, std::unique_ptr<Order> order,
                   std::string_view centreZip)
    : found_(std::move(found)),
      order_(order ? std::move(order) : std::make_unique<Order>()),
      centre_(centreZip) {
    order_->sorted = 0;
    KeysFrom(0);
}

void NearList::KeysFrom(std::size_t first) const {
    const std::vector<NearHit>& hits = found_->hits;
    std::vector<SortKey>& keys = order_->keys;
    keys.resize(hits.size());
    for (std::size_t i = first; i < hits.size(); ++i)
        keys[i] = {found_->Zip(i) == centre_ ? 0 : std::uint64_t(hits[i].km * 1000) + 1,
                   std::uint32_t(i)};
    size_ = hits.size();
}

void NearList::Complete() const {
    if (!rest_) return;
    NearHits& found = *found_;
    const std::size_t first = found.hits.size(), textSize = found.zipTexts.size();
    found.hits.reserve(size_);
    found.zipTexts.reserve(textSize + (size_ - std::min(size_, first)) * 6);
    bool appended = false;
    try {
        appended = rest_(found);
    } catch (...) {
        found.hits.resize(first);  // as it was, to be read again when next asked for
        found.zipTexts.resize(textSize);
        throw;
    }
    // Every point appended is after the first screenful: it is ordered with the rest.
    if (!appended) order_->sorted = 0;
    KeysFrom(appended ? first : 0);
    rest_ = nullptr;
}

NearList::~NearList() = default;

std::size_t NearList::Size() const { return size_; }

void NearList::OrderAll() const {
    Complete();
    Order& order = *order_;
    if (order.sorted == order.keys.size()) return;
    const auto tie = [&](std::uint32_t a, std::uint32_t b) { return TieBefore(*found_, a, b); };
    if (order.sorted == 0) {
        RadixSort(order.keys, order.other);
    } else {
        // The rows after the first screenful: sorted on their own.
        std::vector<SortKey> rest(order.keys.begin() + std::ptrdiff_t(order.sorted),
                                  order.keys.end());
        RadixSort(rest, order.other);
        std::ranges::copy(rest, order.keys.begin() + std::ptrdiff_t(order.sorted));
    }
    SortTies(order.keys.begin() + std::ptrdiff_t(order.sorted), order.keys.end(), tie);
    order.sorted = order.keys.size();
}

std::uint32_t NearList::At(std::size_t row) const {
    Order& order = *order_;
    if (row >= size_) throw std::out_of_range("no such row of the near list");
    if (row < order.sorted) return order.keys[row].at;
    // A list still to be read holds its first screenful's points and more.
    if (order.sorted == 0 && row < Screenful &&
        order.keys.size() > (rest_ ? Screenful - 1 : 4 * Screenful)) {
        // The first screenful alone: the least keys in order, the rest left as they fall.
        std::ranges::partial_sort(order.keys, order.keys.begin() + Screenful,
                                  [&](const SortKey& a, const SortKey& b) {
                                      if (a.key != b.key) return a.key < b.key;
                                      return TieBefore(*found_, a.at, b.at);
                                  });
        order.sorted = Screenful;
    } else {
        OrderAll();
        if (row >= size_) throw std::out_of_range("no such row of the near list");
    }
    return order.keys[row].at;
}

NearZip NearList::Row(std::size_t row) const {
    const std::uint32_t at = At(row);
    const NearHit& hit = found_->hits[at];
    return {std::string(found_->Zip(at)), hit.km, hit.point};
}

std::string_view NearList::ZipCode(std::size_t row) const { return found_->Zip(At(row)); }

double NearList::Km(std::size_t row) const { return found_->hits[At(row)].km; }

NearResult Coordinates::AllRows(NearListResult found) {
    NearResult result{found.status, std::move(found.centre), {}};
    if (!found.list) return result;
    const NearList& list = *found.list;
    list.OrderAll();
    result.zips.reserve(list.Size());
    for (std::size_t i = 0; i < list.Size(); ++i) result.zips.push_back(list.Row(i));
    // The list is this call's alone: its memory is the next search's (made anew, it would be
    // asked of the system, and cleared by it, at every search).
    if (found.list.use_count() == 1) {
        const std::shared_ptr<NearList> own = std::const_pointer_cast<NearList>(found.list);
        room_->found = std::move(*own->found_);
        room_->order = std::move(own->order_);
    }
    return result;
}

std::optional<std::string> DamagedCoordinateRun(Connection& connection) {
    Statement tables = connection.Prepare(
        "SELECT count(*) FROM main.sqlite_schema WHERE type = 'table' AND name IN (?1, ?2)");
    BindText(tables.get(), 1, PointRunTable);
    BindText(tables.get(), 2, ZipRunTable);
    if (!connection.Step(tables.get()) || ColumnInt(tables.get(), 0) != 2) return std::nullopt;
    for (const char* sql : {"SELECT run_id, points FROM main.qrx_geo_runs",
                            "SELECT first_zip, points FROM main.qrx_geo_zips"}) {
        Statement runs = connection.Prepare(sql);
        while (connection.Step(runs.get())) {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(runs.get(), 1));
            const int type = sqlite3_column_type(runs.get(), 1);
            if (type != SQLITE_BLOB ||
                !PointRunSound({data, std::size_t(sqlite3_column_bytes(runs.get(), 1))}))
                return "the coordinates' run " + base::SafeText(ColumnText(runs.get(), 0)) +
                       " is damaged";
        }
    }
    return std::nullopt;
}

// The points of a file, whichever layout holds them: what the questions read beside QRXInfo.
class Coordinates::PointSource {
public:
    virtual ~PointSource() = default;
    // The point stored for the zip code (compared byte by byte); false when it has none.
    virtual bool Find(const std::string& zipCode, ZipPoint& found) = 0;
    // Calls visit(zip code, point) for every point whose key lies in [from, to] and, with a
    // box, whose latitude lies within the box's.
    using Visit = std::function<void(std::string_view, GeoPoint)>;
    virtual void InRange(std::int64_t from, std::int64_t to, const GeoBox* box,
                         const Visit& visit) = 0;
    // About how many points there are, for the room of a search that finds nearly all.
    virtual std::size_t Estimate() = 0;
    // Forgets what it has read: called as a question starts, so nothing read before another
    // program could write is used again.
    virtual void Forget() {}
};

// The packed layout: runs of points in BLOBs.
class Coordinates::PackedPoints : public PointSource {
public:
    PackedPoints(Connection& connection, const std::string& where)
        : connection_(connection), where_(where) {}

    bool Find(const std::string& zipCode, ZipPoint& found) override {
        if (!cached_ || zipCode < firstZip_ || zipCode > lastZip_) {
            Statement& s = connection_.PrepareOnce(
                zipRun_,
                "SELECT first_zip, points FROM main.qrx_geo_zips WHERE first_zip <= ?1 "
                "ORDER BY first_zip DESC LIMIT 1",
                where_, "reading");
            ResetOnExit reset(s.get());
            BindText(s.get(), 1, zipCode);
            Forget();
            if (!connection_.Step(s.get(), where_, "reading")) return false;
            run_ = BlobOf(s.get(), 1);
            std::string_view last;
            if (!ForEachPoint(run_, [&](const RunPoint& p) { last = p.zipCode; }))
                Damaged("the zip codes' run of " + ColumnText(s.get(), 0));
            firstZip_ = ColumnText(s.get(), 0);
            lastZip_ = std::string(last);
            cached_ = true;
        }
        bool hit = false;
        ForEachPoint(run_, [&](const RunPoint& p) {
            if (hit || p.zipCode != zipCode) return;
            hit = true;
            found.point = p.point;
            found.accuracy = p.accuracy;
        });
        return hit;
    }

    void InRange(std::int64_t from, std::int64_t to, const GeoBox* box,
                 const Visit& visit) override {
        // The run holding the key `from` starts at or before it.
        Statement& s = connection_.PrepareOnce(
            runs_,
            "SELECT run_id, points FROM main.qrx_geo_runs WHERE run_id BETWEEN "
            "ifnull((SELECT run_id FROM main.qrx_geo_runs WHERE run_id <= ?1 "
            "ORDER BY run_id DESC LIMIT 1), ?1) AND ?2",
            where_, "reading");
        ResetOnExit reset(s.get());
        sqlite3_bind_int64(s.get(), 1, from);
        sqlite3_bind_int64(s.get(), 2, to);
        while (connection_.Step(s.get(), where_, "reading")) {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(s.get(), 1));
            const std::string_view run(data ? data : "",
                                       std::size_t(sqlite3_column_bytes(s.get(), 1)));
            const bool sound = ForEachPoint(run, [&](const RunPoint& p) {
                const std::int64_t key = PlaceKeyOf(p.point);
                if (key < from || key > to) return;
                if (box &&
                    (p.point.latitude < box->minLatitude || p.point.latitude > box->maxLatitude))
                    return;
                visit(p.zipCode, p.point);
            });
            if (!sound)
                Damaged("the points' run " + std::to_string(sqlite3_column_int64(s.get(), 0)));
        }
    }

    std::size_t Estimate() override {
        // Blob lengths are read without the blobs; a point takes some 23 bytes.
        Statement& s = connection_.PrepareOnce(
            count_, "SELECT ifnull(sum(length(points)), 0) FROM main.qrx_geo_runs", where_,
            "reading");
        ResetOnExit reset(s.get());
        return connection_.Step(s.get(), where_, "reading")
                   ? std::size_t(ColumnInt(s.get(), 0)) / 23
                   : 0;
    }

    void Forget() override { cached_ = false; }

    // Calls visit(run id, run) for every run in key order; a damaged run is not visited.
    using RunVisit = std::function<void(std::int64_t, std::string_view)>;
    void EachRun(const RunVisit& visit) {
        Statement& s = connection_.PrepareOnce(
            allRuns_, "SELECT run_id, points FROM main.qrx_geo_runs ORDER BY run_id", where_,
            "reading");
        ResetOnExit reset(s.get());
        while (connection_.Step(s.get(), where_, "reading")) VisitRun(s.get(), visit);
    }
    // Calls visit(run) for every run of the zip codes' table in their order until it returns
    // false; a damaged run is not visited.
    void EachZipRun(const std::function<bool(std::string_view)>& visit) {
        Statement& s = connection_.PrepareOnce(
            allZipRuns_, "SELECT first_zip, points FROM main.qrx_geo_zips ORDER BY first_zip",
            where_, "reading");
        ResetOnExit reset(s.get());
        while (connection_.Step(s.get(), where_, "reading")) {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(s.get(), 1));
            const std::string_view run(data ? data : "",
                                       std::size_t(sqlite3_column_bytes(s.get(), 1)));
            if (!PointRunSound(run)) Damaged("the zip codes' run of " + ColumnText(s.get(), 0));
            if (!visit(run)) return;
        }
    }
    // Calls visit(point, distance) for each point of the run `id` (if there is one) within
    // `km` of `from`.
    void ReadWithin(std::int64_t id, GeoPoint from, double km,
                    const std::function<void(const RunPoint&, double)>& visit) {
        Statement& s = connection_.PrepareOnce(
            oneRun_, "SELECT run_id, points FROM main.qrx_geo_runs WHERE run_id = ?1", where_,
            "reading");
        ResetOnExit reset(s.get());
        sqlite3_bind_int64(s.get(), 1, id);
        if (!connection_.Step(s.get(), where_, "reading")) return;
        VisitRun(s.get(), [&](std::int64_t, std::string_view run) {
            ForEachPoint(run, [&](const RunPoint& p) {
                const double distance = GreatCircleKm(from, p.point);
                if (distance <= km) visit(p, distance);
            });
        });
    }

private:
    void VisitRun(sqlite3_stmt* s, const RunVisit& visit) {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(s, 1));
        const std::string_view run(data ? data : "", std::size_t(sqlite3_column_bytes(s, 1)));
        const std::int64_t id = sqlite3_column_int64(s, 0);
        if (!PointRunSound(run)) Damaged("the points' run " + std::to_string(id));
        visit(id, run);
    }

    static std::string BlobOf(sqlite3_stmt* s, int column) {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(s, column));
        return data ? std::string(data, std::size_t(sqlite3_column_bytes(s, column)))
                    : std::string();
    }
    [[noreturn]] void Damaged(const std::string& what) const {
        throw EngineError(where_ + ": " + DamagedMessage(what + " of the coordinates is damaged"),
                          ErrorKind::Damaged);
    }

    Connection& connection_;
    const std::string& where_;
    Statement zipRun_, runs_, count_, allRuns_, oneRun_, allZipRuns_;
    // The zip codes' run read last in this question, and its first and last zip codes.
    bool cached_ = false;
    std::string run_, firstZip_, lastZip_;
};

// The layout of one row per zip code.
class Coordinates::PointRows : public PointSource {
public:
    PointRows(Connection& connection, const std::string& where)
        : connection_(connection), where_(where) {}

    bool Find(const std::string& zipCode, ZipPoint& found) override {
        Statement& point = connection_.PrepareOnce(
            point_, "SELECT latitude, longitude, accuracy FROM main.qrx_geo WHERE zip_code = ?1",
            where_, "reading");
        ResetOnExit reset(point.get());
        BindText(point.get(), 1, zipCode);
        if (!connection_.Step(point.get(), where_, "reading")) return false;
        found.point = {sqlite3_column_double(point.get(), 0),
                       sqlite3_column_double(point.get(), 1)};
        found.accuracy = sqlite3_column_int(point.get(), 2);
        return true;
    }

    void InRange(std::int64_t from, std::int64_t to, const GeoBox* box,
                 const Visit& visit) override {
        Statement& s = box ? inBand_ : inBandWhole_;
        if (!s)
            s = connection_.Prepare(
                std::string("SELECT zip_code, latitude, longitude FROM main.qrx_geo "
                            "WHERE geo_id BETWEEN ?1 AND ?2") +
                    (box ? " AND latitude BETWEEN ?3 AND ?4" : ""),
                where_, "reading");
        ResetOnExit reset(s.get());
        sqlite3_bind_int64(s.get(), 1, from);
        sqlite3_bind_int64(s.get(), 2, to);
        if (box) {
            sqlite3_bind_double(s.get(), 3, box->minLatitude);
            sqlite3_bind_double(s.get(), 4, box->maxLatitude);
        }
        while (connection_.Step(s.get(), where_, "reading")) {
            const auto* zip = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
            visit(std::string_view(zip ? zip : "", std::size_t(sqlite3_column_bytes(s.get(), 0))),
                  {sqlite3_column_double(s.get(), 1), sqlite3_column_double(s.get(), 2)});
        }
    }

    std::size_t Estimate() override {
        // Counted on the table, whose pages the search reads next.
        Statement& count = connection_.PrepareOnce(
            count_, "SELECT count(*) FROM main.qrx_geo NOT INDEXED", where_, "reading");
        ResetOnExit reset(count.get());
        return connection_.Step(count.get(), where_, "reading")
                   ? std::size_t(ColumnInt(count.get(), 0))
                   : 0;
    }

private:
    Connection& connection_;
    const std::string& where_;
    Statement point_, inBand_, inBandWhole_, count_;
};

namespace {

// The file's change counter (bytes 24..27 of its header, which every commit in a rollback
// journal's mode changes), read through the connection's own file handle, so inside its read
// transaction it is as of what that transaction reads: unlike the data versions of two
// connections, the counters two connections read can be compared. None when it cannot be
// read, or in WAL mode (where a commit need not change it).
std::optional<std::uint32_t> ChangeCounter(Connection& connection) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(connection.Handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) !=
            SQLITE_OK ||
        !file || !file->pMethods)
        return std::nullopt;
    unsigned char header[10];  // bytes 18..27: the format's versions, ..., the counter
    if (file->pMethods->xRead(file, header, sizeof header, 18) != SQLITE_OK || header[0] != 1 ||
        header[1] != 1)
        return std::nullopt;
    return std::uint32_t(header[6]) << 24 | std::uint32_t(header[7]) << 16 |
           std::uint32_t(header[8]) << 8 | std::uint32_t(header[9]);
}

}  // namespace

// PrepareNear's reading of the whole file (ReadUnheld), on a thread and a read-only
// connection of their own, with the change counter read in the same read transaction. The
// read lock is held only while it reads. The object's thread touches `room` and `counter`
// only once `done` is ready, and the rest not at all but to stop the reading.
struct Coordinates::Prepared {
    Prepared(const std::filesystem::path& file, const std::string& fileName, bool packedLayout)
        : where(fileName) {
        connection.Open(file, where);
        connection.Exec("PRAGMA main.cache_size=" + std::to_string(kQuestionCachePages), where, "");
        if (packedLayout) {
            auto points = std::make_unique<PackedPoints>(connection, where);
            packed = points.get();
            source = std::move(points);
        } else {
            source = std::make_unique<PointRows>(connection, where);
        }
        // sqlite3_interrupt stops the statement running; this one also those not begun yet.
        sqlite3_progress_handler(
            connection.Handle(), 1000,
            [](void* stopping) {
                return static_cast<std::atomic<bool>*>(stopping)->load() ? 1 : 0;
            },
            &stop);
        done = std::async(std::launch::async, [this] { return Read(); });
    }
    ~Prepared() {
        stop = true;
        sqlite3_interrupt(connection.Handle());
        if (done.valid()) done.wait();
    }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    // Whether it read all: a failure (the file busy past the wait, damaged, interrupted) is
    // left to the question, which reads again and reports it.
    bool Read() noexcept {
        try {
            ReadScope read(connection);
            ReadUnheld(connection, *source, packed, ZipRows(connection, rows, where).get(), where,
                       room);
            counter = ChangeCounter(connection);
            return counter.has_value();
        } catch (const std::exception&) {
            return false;
        }
    }

    Connection connection{true};
    std::string where;
    Statement rows;
    std::unique_ptr<PointSource> source;
    PackedPoints* packed = nullptr;
    NearRoom room;
    std::optional<std::uint32_t> counter;
    std::atomic<bool> stop{false};
    std::future<bool> done;
};

bool Coordinates::TakePrepared(bool wait, std::int64_t now) {
    if (!prepared_ ||
        (!wait && prepared_->done.wait_for(std::chrono::seconds(0)) != std::future_status::ready))
        return false;
    const std::unique_ptr<Prepared> prepared = std::move(prepared_);
    if (!prepared->done.get()) return false;  // the thread has ended
    const std::optional<std::uint32_t> counter = ChangeCounter(*connection_);
    if (!counter || *counter != *prepared->counter) return false;  // the file changed since
    NearRoom& room = *room_;
    room.unheld.swap(prepared->room.unheld);
    room.unheldPoints.swap(prepared->room.unheldPoints);
    room.runs.swap(prepared->room.runs);
    room.unheldVersion = now;
    return true;
}

bool Coordinates::WaitForPreparedNear() {
    return prepared_ && (prepared_->done.wait(), prepared_->counter.has_value());
}

Coordinates::Coordinates(const std::filesystem::path& file, Access access,
                         std::int64_t prepareAtOnceUpTo)
    : owned_(std::make_unique<Connection>(access == Access::ReadOnly)),
      connection_(owned_.get()),
      statements_(std::make_unique<Statements>()),
      where_(file.string()),
      file_(file),
      prepareAtOnceUpTo_(prepareAtOnceUpTo) {
    connection_->Open(file, where_);
    // A question reads most pages once: a small page cache, whose pages are used again once
    // it is full, keeps the b-trees' upper pages and what the rows a list shows read again,
    // and touches that many pages of new memory instead of one for each page read (a new
    // page of memory costs more than the read).
    connection_->Exec("PRAGMA main.cache_size=" + std::to_string(kQuestionCachePages), where_, "");
    ReadPresence();
}

Coordinates::Coordinates(Connection& connection, std::string where)
    : connection_(&connection),
      statements_(std::make_unique<Statements>()),
      where_(std::move(where)) {
    ReadPresence();
}

void Coordinates::ReadPresence() {
    ReadScope read(*connection_);
    Statement s = connection_->Prepare(
        "SELECT type, name FROM main.sqlite_schema WHERE name IN (?1, ?2, ?3, ?4)", where_,
        "reading");
    BindText(s.get(), 1, PointRunTable);
    BindText(s.get(), 2, ZipRunTable);
    BindText(s.get(), 3, CoordinateTable);
    BindText(s.get(), 4, CoordinateZipIndex);
    // Each layout's entries found: a layout is read only when all of its are there.
    std::size_t packed = 0, rows = 0;
    while (connection_->Step(s.get(), where_, "reading")) {
        const std::string type = ColumnText(s.get(), 0), name = ColumnText(s.get(), 1);
        for (const CoordinateLayout layout : {CoordinateLayout::Packed, CoordinateLayout::Rows})
            for (const CoordinateSchemaEntry& e : CoordinateSchema(layout))
                if (e.type == type && e.name == name)
                    ++(layout == CoordinateLayout::Packed ? packed : rows);
    }
    if (packed == CoordinateSchema(CoordinateLayout::Packed).size()) {
        auto points = std::make_unique<PackedPoints>(*connection_, where_);
        packed_ = points.get();
        source_ = std::move(points);
    } else if (rows == CoordinateSchema(CoordinateLayout::Rows).size())
        source_ = std::make_unique<PointRows>(*connection_, where_);
    present_ = source_ != nullptr;
}

Coordinates::~Coordinates() = default;

ZipLocation Coordinates::Locate(std::string_view zipCode) {
    ReadScope read(*connection_);
    if (source_) source_->Forget();
    return LocateRead(zipCode);
}

std::vector<ZipLocation> Coordinates::LocateEach(const std::vector<std::string>& zipCodes) {
    ReadScope read(*connection_);
    if (source_) source_->Forget();
    std::vector<ZipLocation> locations(zipCodes.size());
    if (zipCodes.size() < MergeFrom) {
        for (std::size_t i = 0; i < zipCodes.size(); ++i) locations[i] = LocateRead(zipCodes[i]);
        return locations;
    }
    // The zip codes in the ZIP index's order, and one walk of that index from the first:
    // a zip code's first row is the first entry of its key the walk comes to. A gap of
    // more than a few entries is jumped by a seek.
    std::vector<std::size_t> order(zipCodes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto zipOrder = [&](std::size_t a, std::size_t b) {
        return CompareText(zipCodes[a], zipCodes[b]) < 0;
    };
    if (!std::ranges::is_sorted(order, zipOrder)) std::ranges::sort(order, zipOrder);
    Statement& rows = ZipRows(*connection_, statements_->rows, where_);
    Walk zipWalk(*connection_, rows.get(), where_);
    for (std::size_t i : order) {
        const std::string_view zip = base::TrimTrailingBlanks(zipCodes[i]);
        if (!zipWalk.To(zip,
                        [](std::string_view a, std::string_view b) { return CompareText(a, b); }))
            continue;  // UnknownZipCode
        locations[i].zip.zipCode = std::string(zipWalk.Key());
        locations[i].status = present_ ? GeoStatus::NoCoordinates : GeoStatus::NoCoordinateTable;
    }
    if (!present_) return locations;
    // The points in the order of their stored zip codes, which the points' layouts keep:
    // mostly the order they are in already (zip codes of digits sort alike both ways).
    const auto pointOrder = [&](std::size_t a, std::size_t b) {
        return locations[a].zip.zipCode < locations[b].zip.zipCode;
    };
    if (!std::ranges::is_sorted(order, pointOrder)) std::ranges::sort(order, pointOrder);
    for (std::size_t i : order)
        if (locations[i].status == GeoStatus::NoCoordinates) ReadPoint(locations[i]);
    return locations;
}

ZipLocation Coordinates::LocateRead(std::string_view zipCode) {
    ZipLocation location;
    // The zip code as its first row stores it, found the way a seek on the ZIP index finds it.
    Statement& row = connection_->PrepareOnce(
        statements_->row,
        "SELECT \"ZipCode\" FROM main.\"QRXInfo\" WHERE \"ZipCode\" = ?1 ORDER BY qrx_row "
        "LIMIT 1",
        where_, "reading");
    ResetOnExit resetRow(row.get());
    BindText(row.get(), 1, base::TrimTrailingBlanks(zipCode));
    if (!connection_->Step(row.get(), where_, "reading")) {
        location.status = GeoStatus::UnknownZipCode;
        return location;
    }
    location.zip.zipCode = ColumnText(row.get(), 0);
    if (!present_) {
        location.status = GeoStatus::NoCoordinateTable;
        return location;
    }
    location.status = GeoStatus::NoCoordinates;
    ReadPoint(location);
    return location;
}

void Coordinates::ReadPoint(ZipLocation& location) {
    if (source_->Find(location.zip.zipCode, location.zip)) location.status = GeoStatus::Found;
}

NearResult Coordinates::Near(std::string_view centre, double radius, DistanceUnit unit) {
    return AllRows(Search(centre, radius, unit, true));
}

NearListResult Coordinates::NearInList(std::string_view centre, double radius, DistanceUnit unit) {
    const double km = RadiusKm(radius, unit);
    // The runs' boxes are known only on a connection of the object's own (KnowUnheld).
    if (!packed_ || !owned_ || !(km > kWalkHeldFromKm)) return Search(centre, radius, unit, true);
    ReadScope read(*connection_);
    source_->Forget();
    NearListResult result;
    result.centre = LocateRead(centre);
    result.status = result.centre.status;
    if (result.status != GeoStatus::Found) return result;
    return ListFar(std::move(result), km);
}

NearListResult Coordinates::ListFar(NearListResult result, double km) {
    if (!room_) room_ = std::make_unique<NearRoom>();
    KnowUnheld();
    const NearRoom& room = *room_;
    const GeoPoint from = result.centre.zip.point;
    // Runs wholly within the distance are counted; runs across its edge are read now, and the
    // others within it from the nearest on, until the first screenful is known.
    std::int64_t count = 0;
    std::vector<std::pair<double, std::size_t>> within;  // nearest a run can be, and the run
    std::vector<std::size_t> across;
    for (std::size_t r = 0; r < room.runs.size(); ++r) {
        const base::KmBounds bounds = base::KmBoundsOf(from, room.runs[r].box);
        if (bounds.least > km) continue;
        if (bounds.most <= km) {
            count += room.runs[r].points;
            within.emplace_back(bounds.least, r);
        } else {
            across.push_back(r);
        }
    }
    for (const GeoPoint& point : room.unheldPoints)
        if (GreatCircleKm(from, point) <= km) --count;
    // The distances of the Screenful nearest points found so far (a heap, the farthest on top).
    std::vector<double> nearest;
    NearHits& found = room_->found;
    found.hits.clear();
    found.zipTexts.clear();
    const auto read = [&](std::size_t r, bool counting) {
        packed_->ReadWithin(room.runs[r].id, from, km, [&](const RunPoint& p, double distance) {
            if (counting) ++count;
            if (room.Unheld(p.zipCode)) return;
            found.Add(distance, p.point, p.zipCode);
            nearest.push_back(distance);
            std::ranges::push_heap(nearest);
            if (nearest.size() > Screenful) {
                std::ranges::pop_heap(nearest);
                nearest.pop_back();
            }
        });
    };
    for (const std::size_t r : across) read(r, true);
    std::ranges::sort(within);
    std::size_t next = 0;
    for (; next < within.size(); ++next) {
        if (nearest.size() == Screenful && within[next].first > nearest.front()) break;
        read(within[next].second, false);
    }
    auto list = std::make_shared<NearList>(std::make_unique<NearHits>(std::move(found)),
                                           std::move(room_->order), result.centre.zip.zipCode);
    result.list = list;
    if (next == within.size()) return result;  // every point read: the list is whole
    // Never fewer than found (were the file's two tables of points to disagree).
    list->size_ =
        std::max(std::size_t(std::max<std::int64_t>(count, 0)), list->found_->hits.size());
    // The rest: read when the list is scrolled past its first screenful, from the same file
    // (appended to the points found), or the whole answer anew if the file changed since.
    std::vector<std::int64_t> rest;
    for (; next < within.size(); ++next) rest.push_back(room.runs[within[next].second].id);
    std::ranges::sort(rest);
    list->rest_ = [this, rest = std::move(rest), version = *room.unheldVersion, from, km,
                   centre = result.centre.zip.zipCode](NearHits& found) {
        ReadScope read(*connection_);
        source_->Forget();
        if (DataVersion() != version) {
            NearListResult now = Search(centre, km, DistanceUnit::Kilometres, true);
            found = now.list ? std::move(*now.list->found_) : NearHits();
            return false;
        }
        for (const std::int64_t id : rest)
            packed_->ReadWithin(id, from, km, [&](const RunPoint& p, double distance) {
                if (!room_->Unheld(p.zipCode)) found.Add(distance, p.point, p.zipCode);
            });
        return true;
    };
    return result;
}

NearResult Coordinates::NearPoints(std::string_view centre, double radius, DistanceUnit unit) {
    return AllRows(Search(centre, radius, unit, false));
}

NearListResult Coordinates::Search(std::string_view centre, double radius, DistanceUnit unit,
                                   bool held) {
    ReadScope read(*connection_);
    if (source_) source_->Forget();
    NearListResult result;
    result.centre = LocateRead(centre);
    result.status = result.centre.status;
    if (result.status != GeoStatus::Found) return result;

    const double km = RadiusKm(radius, unit);
    const GeoPoint from = result.centre.zip.point;
    // The points of each box are one range of keys in each latitude band; the exact
    // distance then decides. With `held`, zip codes that QRXInfo no longer holds are left
    // out: that look-up costs most, and is made once the points within the distance are
    // known (the corners of the boxes hold many that are not).
    const bool far = km > kWalkHeldFromKm;
    // Nearly every point is found: room for them all, so they are not moved as they come.
    if (!room_) room_ = std::make_unique<NearRoom>();
    NearHits& found = room_->found;
    found.hits.clear();
    found.zipTexts.clear();
    if (far) {
        const std::size_t estimate = source_->Estimate();
        found.hits.reserve(estimate);
        found.zipTexts.reserve(estimate * 6);
    }
    const PointSource::Visit visit = [&](std::string_view zip, GeoPoint to) {
        const double distance = GreatCircleKm(from, to);
        if (distance <= km) found.Add(distance, to, zip);
    };
    for (const GeoBox& box : BoxesAround(from, km)) {
        // Over a long distance the bands are read whole: only the edge bands hold points
        // beyond the boxes, and the distance leaves those out as it does the boxes' corners.
        for (std::int64_t band = Band(box.minLatitude); band <= Band(box.maxLatitude); ++band)
            source_->InRange(PlaceKey(band, box.minLongitude),
                             PlaceKey(band, box.maxLongitude) | (PlaceNumbers - 1),
                             far ? nullptr : &box, visit);
    }
    if (held && far)
        LeaveOutUnheld(found);
    else if (held)
        LeaveOutUnheldNear(found);
    result.list = std::make_shared<NearList>(std::make_unique<NearHits>(std::move(found)),
                                             std::move(room_->order), result.centre.zip.zipCode);
    return result;
}

void Coordinates::LeaveOutUnheld(NearHits& found) {
    NearRoom& room = *room_;
    Statement& rows = ZipRows(*connection_, statements_->rows, where_);
    if (!owned_) {
        // A connection that others write through too: its data version would not tell.
        MarkHeld(*connection_, rows.get(), where_, found, room);
        KeepHits(found, [&](std::size_t i) { return room.held[i]; });
        return;
    }
    KnowUnheld();
    if (!room.unheld.empty())
        KeepHits(found, [&](std::size_t i) { return !room.Unheld(found.Zip(i)); });
}

void Coordinates::LeaveOutUnheldNear(NearHits& found) {
    if (found.hits.empty()) return;
    NearRoom& room = *room_;
    // What a long search (or PrepareNear) read of the whole file, while the file is as it was.
    const std::optional<std::int64_t> now =
        owned_ ? std::optional<std::int64_t>(DataVersion()) : std::nullopt;
    // What PrepareNear's thread read, when it is done (this search costs less than the wait).
    if (now && room.unheldVersion != now) TakePrepared(false, *now);
    if (now && room.unheldVersion == now) {
        if (!room.unheld.empty())
            KeepHits(found, [&](std::size_t i) { return !room.Unheld(found.Zip(i)); });
        return;
    }
    // Else one seek of the ZIP index for each zip code not met since the file last changed.
    // (The seeks cost the same in the index's order, and a walk of it steps over few entries
    // between the zip codes found in a circle unless they are numbered in their order.)
    if (room.knownVersion != now || room.known.size() > kKnownAtMost) {
        room.known.clear();
        room.knownVersion = now;
    }
    Statement& holds = connection_->PrepareOnce(
        statements_->held, "SELECT 1 FROM main.\"QRXInfo\" WHERE \"ZipCode\" = ?1 LIMIT 1", where_,
        "reading");
    KeepHits(found, [&](std::size_t i) {
        const std::string_view zip = found.Zip(i);
        if (now)
            if (const auto at = room.known.find(std::string(zip)); at != room.known.end())
                return at->second;
        ResetOnExit resetHolds(holds.get());
        sqlite3_bind_text(holds.get(), 1, zip.data(), int(zip.size()), SQLITE_STATIC);
        const bool held = connection_->Step(holds.get(), where_, "reading");
        if (now) room.known.emplace(zip, held);
        return held;
    });
}

void Coordinates::KnowUnheld(bool wait) {
    NearRoom& room = *room_;
    // Which points QRXInfo does not hold, for every point of the file at once (a long search
    // comes to nearly all of them anyway), known again only once another program has written.
    const std::int64_t now = DataVersion();
    if (room.unheldVersion == now) return;
    room.unheldVersion.reset();  // until all is read
    if (TakePrepared(wait, now)) return;
    ReadUnheld(*connection_, *source_, packed_,
               ZipRows(*connection_, statements_->rows, where_).get(), where_, room);
    room.unheldVersion = now;
}

void Coordinates::ReadUnheld(Connection& connection, PointSource& source, PackedPoints* packed,
                             sqlite3_stmt* rows, const std::string& where, NearRoom& room) {
    room.unheld.clear();
    room.unheldPoints.clear();
    room.runs.clear();
    const auto leaveOut = [&](std::string_view zip, GeoPoint point) {
        room.unheld.emplace(zip);
        room.unheldPoints.push_back(point);
    };
    bool known = false;
    if (packed) {
        // Each run's box and size, for a long search that need not read it.
        packed->EachRun([&](std::int64_t id, std::string_view run) {
            NearRoom::Run summary{id, 0, {90, -90, 180, -180}};
            GeoBox& box = summary.box;
            ForEachPoint(run, [&](const RunPoint& p) {
                ++summary.points;
                box.minLatitude = std::min(box.minLatitude, p.point.latitude);
                box.maxLatitude = std::max(box.maxLatitude, p.point.latitude);
                box.minLongitude = std::min(box.minLongitude, p.point.longitude);
                box.maxLongitude = std::max(box.maxLongitude, p.point.longitude);
            });
            room.runs.push_back(summary);
        });
        // The points in the order of their zip codes, against one walk of the ZIP index:
        // nothing to sort while their bytes sort as QRXInfo compares them, as digits do.
        Walk walk(connection, rows, where);
        std::string previous;
        known = true;
        packed->EachZipRun([&](std::string_view run) {
            ForEachPoint(run, [&](const RunPoint& p) {
                if (!known) return;
                if (CompareText(previous, p.zipCode) > 0) {
                    known = false;
                    return;
                }
                previous.assign(p.zipCode);
                if (!walk.To(p.zipCode, [](std::string_view a, std::string_view b) {
                        return a == b ? 0 : CompareText(a, b);
                    }))
                    leaveOut(p.zipCode, p.point);
            });
            return known;
        });
        if (!known) {
            room.unheld.clear();
            room.unheldPoints.clear();
        }
    }
    if (!known) {
        NearHits all;
        all.hits.reserve(source.Estimate());
        source.InRange(std::numeric_limits<std::int64_t>::min(),
                       std::numeric_limits<std::int64_t>::max(), nullptr,
                       [&](std::string_view zip, GeoPoint point) { all.Add(0, point, zip); });
        MarkHeld(connection, rows, where, all, room);
        for (std::size_t i = 0; i < all.hits.size(); ++i)
            if (!room.held[i]) leaveOut(all.Zip(i), all.hits[i].point);
    }
    // The sort's room for every point is not kept for a question that needs none.
    room.textKeys = {};
    room.otherTextKeys = {};
    room.held = {};
}

std::int64_t Coordinates::DataVersion() {
    Statement& version = connection_->PrepareOnce(statements_->version, "PRAGMA main.data_version",
                                                  where_, "reading");
    ResetOnExit resetVersion(version.get());
    return connection_->Step(version.get(), where_, "reading") ? ColumnInt(version.get(), 0) : -1;
}

void Coordinates::PrepareNear() {
    if (!owned_ || !source_) return;
    ReadScope read(*connection_);
    // Reading every point takes some 10 ms for the 42,000 zip codes of the shipped data.
    Statement size = connection_->Prepare(
        "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size", where_,
        "reading");
    if (!connection_->Step(size.get(), where_, "reading")) return;
    if (!room_) room_ = std::make_unique<NearRoom>();
    if (ColumnInt(size.get(), 0) <= prepareAtOnceUpTo_) {
        source_->Forget();
        KnowUnheld();
        return;
    }
    const std::int64_t now = DataVersion();
    if (room_->unheldVersion == now) return;  // known already
    if (prepared_) {
        if (prepared_->done.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;  // being read
        if (TakePrepared(false, now)) return;
    }
    try {
        prepared_ = std::make_unique<Prepared>(file_, where_, packed_ != nullptr);
    } catch (const std::exception&) {
        // No thread or no connection: the question reads it as it would without.
    }
}

ZipDistance Coordinates::Between(std::string_view from, std::string_view to) {
    ReadScope read(*connection_);
    if (source_) source_->Forget();
    ZipDistance distance;
    distance.from = LocateRead(from);
    distance.to = LocateRead(to);
    if (distance.Found())
        distance.km = GreatCircleKm(distance.from.zip.point, distance.to.zip.point);
    return distance;
}

std::optional<ZipPlace> Coordinates::Place(std::string_view zipCode) {
    ReadScope read(*connection_);
    return PlaceRead(zipCode);
}

std::vector<std::optional<ZipPlace>> Coordinates::PlaceEach(
    const std::vector<std::string>& zipCodes) {
    ReadScope read(*connection_);
    std::vector<std::size_t> order(zipCodes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
        return CompareText(zipCodes[a], zipCodes[b]) < 0;
    });
    std::vector<std::optional<ZipPlace>> places(zipCodes.size());
    for (const std::size_t i : order) places[i] = PlaceRead(zipCodes[i]);
    return places;
}

std::optional<ZipPlace> Coordinates::PlaceRead(std::string_view zipCode) {
    Statement& row = connection_->PrepareOnce(
        statements_->place,
        "SELECT \"Area\", \"City\", \"State\", \"County\" FROM main.\"QRXInfo\" "
        "WHERE \"ZipCode\" = ?1 ORDER BY qrx_row LIMIT 1",
        where_, "reading");
    ResetOnExit reset(row.get());
    BindText(row.get(), 1, base::TrimTrailingBlanks(zipCode));
    if (!connection_->Step(row.get(), where_, "reading")) return std::nullopt;
    auto field = [&](int column) {
        return std::string(base::TrimTrailingBlanks(ColumnText(row.get(), column)));
    };
    return ZipPlace{field(0), field(1), field(2), field(3)};
}

}  // namespace zipdb
