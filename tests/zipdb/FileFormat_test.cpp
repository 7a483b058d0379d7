// The engine and its files: creation, names ignoring case, the stored format, and files
// it must refuse (foreign, damaged, another layout) without crashing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "EngineFixture.h"
#include "RawSqlite.h"
#include "zipdb/Engine.h"

namespace zipdb {
namespace {

namespace fs = std::filesystem;
using test::EngineTest;
using test::kZip;
using test::Query;

// The message of the EngineError that opening `path` as QRXInfo and reading every row in
// every order raises ("" when none), and its kind.
std::pair<std::string, ErrorKind> Failure(const std::string& path,
                                          const std::string& table = "QRXInfo",
                                          const Layout& layout = QRXInfoLayout()) {
    // The engine lives inside the try block, so it is destroyed before the caller sees the error,
    // and the next call starts with a fresh one.
    try {
        Engine e;
        e.OpenTable(path, table, kZip, layout);
        // The list opens with the empty name and goes on with each index, so damage confined to
        // the pages of one order is still met by the walk in that order.
        std::vector<std::string> orders = {""};
        for (const IndexDef& index : QRXInfoIndexes()) orders.push_back(index.name);
        for (const std::string& order : orders) {
            e.SetIndex(kZip, order);
            for (e.MoveFirst(kZip); !e.AtEnd(kZip); e.MoveNext(kZip)) {
                ZipRecord r;
                // The row is fetched as well as moved to, so an error in reading its values is
                // caught too, not just one in finding the next row.
                e.Retrieve(kZip, r);
            }
        }
    } catch (const EngineError& error) {
        // what() is copied into the pair's string here, so the message outlives the exception.
        return {error.what(), error.Kind()};
    }
    // Beside an empty message the kind means nothing; callers tell success by the message.
    return {"", ErrorKind::Other};
}

// Drops the kind for tests that compare the text alone. An empty result means that the open and
// every walk ended without an EngineError.
std::string OpenError(const std::string& path, const std::string& table = "QRXInfo",
                      const Layout& layout = QRXInfoLayout()) {
    return Failure(path, table, layout).first;
}

TEST_F(EngineTest, AMissingFileIsCreatedWithTheEmptyTable) {
    // The number 2 is the handle by which the later calls name this table; it is free again after
    // CloseAll.
    engine_->OpenTable("Tax.Dbz", "TAXinfo", 2, TAXinfoLayout());
    EXPECT_EQ(engine_->RecordCount(2), 0);
    engine_->CloseAll();
    EXPECT_TRUE(fs::exists("Tax.Dbz"));
    // The file exists by now, and a table it does not hold is refused, not created, so a lookup
    // that minded case would throw here.
    engine_->OpenTable("Tax.Dbz", "taxinfo", 2, TAXinfoLayout());  // table names ignore case
    // The temporary stream is destroyed at the end of this statement, so the empty file is closed
    // before the engine opens it.
    std::ofstream("EMPTY.DBZ");  // a zero-length file is a new database too
    engine_->OpenTable("EMPTY.DBZ", "MEMO", 4, MEMOLayout());
    EXPECT_EQ(engine_->RecordCount(4), 0);
}

TEST_F(EngineTest, StoredFormat) {
    OpenZip();
    test::Add(*engine_, {"10001", "NEW YORK"});
    // Closed first, so that the queries below read what was left on the disk and not the engine's
    // own view of it.
    engine_->CloseAll();
    EXPECT_EQ(Query("QRX.DBZ", "PRAGMA application_id"), std::to_string(0x51525844));
    // The bar after each value would show trailing blanks. Joining with NULL gives NULL in SQL, so
    // the result also proves that the Area never set is stored as an empty string.
    EXPECT_EQ(Query("QRX.DBZ", "SELECT ZipCode || '|' || City || '|' || Area || '|' FROM QRXInfo"),
              "10001|NEW YORK||");  // without the fill
    // SQLite keeps the text of the statement in its schema, so the quoting, the spacing and the
    // closing qrx_row are all part of what is compared.
    EXPECT_EQ(Query("QRX.DBZ", "SELECT sql FROM sqlite_schema WHERE name = 'County'"),
              "CREATE INDEX \"County\" ON \"QRXInfo\"(\"County\" COLLATE QRXTEXT, \"State\" "
              "COLLATE QRXTEXT, \"ZipCode\" COLLATE QRXTEXT, qrx_row)");
    // The length of a BLOB counts every byte, that of a text stops at the first zero byte, which
    // here is already the second one. The full 60 (2 for the count, 4 for each of six columns, 34
    // letters of names) thus needs a BLOB.
    EXPECT_EQ(
        Query("QRX.DBZ", "SELECT length(layout) FROM qrx_layout WHERE table_name = 'QRXInfo'"),
        std::to_string(QRXInfoLayout().Serialize().size()));
}

// An index made in a bulk load is sorted by its keys alone while it is built: its entries
// are still in key and then row order, and the schema holds the same text as any other.
TEST_F(EngineTest, AnIndexOfABulkLoadHoldsEqualKeysInRowOrder) {
    engine_->OpenTable("QRX.DBZ", "QRXInfo", kZip, QRXInfoLayout());
    engine_->BeginBulk(kZip);
    const char* const cities[] = {"OAK", "ash", "ELM", "Ash"};  // "ash" equals "Ash"
    std::string ash, elm, oak;  // the rows of each city, in row order
    for (int row = 1; row <= 3000; ++row) {
        // Row 1 gets ash, 2 ELM, 3 Ash and 4 OAK, so the ash rows are 1, 3, 5 and so on. An order
        // by bytes would put all the Ash rows (3, 7, 11) first and fail the comparison below. The
        // zip code is the same in every row, so only qrx_row can order equal cities.
        const char* city = cities[row % 4];
        test::Add(*engine_, {"10001", city, "NY"});
        std::string& rows = city[0] == 'O' ? oak : city[0] == 'E' ? elm : ash;
        // The bar is also what Query puts between result rows, so the three lists can be compared
        // with its answer as they are.
        rows += (rows.empty() ? "" : "|") + std::to_string(row);
    }
    for (const IndexDef& index : QRXInfoIndexes())
        engine_->CreateIndex(kZip, index.name, false, index.columns);
    engine_->CloseAll();
    // This check goes through the order of the index entries and their match with the rows, not
    // only the page structure, so a wrongly sorted index would be reported here.
    EXPECT_EQ(Query("QRX.DBZ", "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Query("QRX.DBZ", "SELECT sql FROM sqlite_schema WHERE name = 'City'"),
              "CREATE INDEX \"City\" ON \"QRXInfo\"(\"City\" COLLATE QRXTEXT, \"ZipCode\" "
              "COLLATE QRXTEXT, qrx_row)");
    // SQLite sets key to 1 for the columns of the key and to 0 for a row id it appends itself, so
    // qrx_row has to be a real key column to be listed.
    EXPECT_EQ(Query("QRX.DBZ", "SELECT name FROM pragma_index_xinfo('City') WHERE key"),
              "City|ZipCode|qrx_row");
    // Read in the order the index keeps its entries.
    EXPECT_EQ(Query("QRX.DBZ",
                    "SELECT qrx_row FROM QRXInfo INDEXED BY \"City\" "
                    "ORDER BY City, ZipCode, qrx_row"),
              ash + "|" + elm + "|" + oak);
    EXPECT_EQ(OpenError("QRX.DBZ"), "");  // the engine's own check finds its usual file
}

TEST_F(EngineTest, RefusesFilesItCannotUse) {
    // The file must not be empty, since a zero-length one counts as a new database. At over 2000
    // bytes it also exceeds SQLite's 100-byte header, so it is refused for its content.
    std::ofstream("TEXT.DBZ") << "This is a text file, not a database.\n" << std::string(2000, 'x');
    test::Execute("OTHER.DBZ", "CREATE TABLE customers(name TEXT)");
    fs::create_directory("FOLDER.DBZ");
    // Opening a FIFO for reading normally waits for a writer, so an engine that did not look at
    // the kind of the path first could hang here.
    ASSERT_EQ(mkfifo("FIFO.DBZ", 0600), 0);
    {
        // The block closes this file before the cases open it. The column names carry ESC and BEL
        // bytes, which must not come out in the message as they are.
        Engine crafted;
        crafted.OpenTable("CRAFTED.DBZ", "QRXInfo", 1,
                          Layout({{ColumnKind::Text, 10, "Zip\x1b[2J\x1b[31mCode"},
                                  {ColumnKind::Text, 5, "Bell\x07"}}));
    }
    OpenZip();
    engine_->CloseAll();

    struct Case {
        const char* name;
        std::string path, table;
        const Layout* layout;
        std::string message;
    };
    // Each message is the beginning of the expected text, so a long one may stop early, as after
    // "TaxNum 100,". In the crafted names every control byte comes out as a question mark: ESC
    // followed by [2J reads ?[2J and does nothing to a terminal.
    const std::vector<Case> cases = {
        {"text file", "TEXT.DBZ", "QRXInfo", &QRXInfoLayout(), "TEXT.DBZ: not a database file"},
        {"another program's database", "OTHER.DBZ", "QRXInfo", &QRXInfoLayout(),
         "OTHER.DBZ: not a zip database file"},
        {"a folder", "FOLDER.DBZ", "QRXInfo", &QRXInfoLayout(),
         "FOLDER.DBZ: is a folder, not a database file"},
        {"a FIFO", "FIFO.DBZ", "QRXInfo", &QRXInfoLayout(),
         "FIFO.DBZ: is a FIFO, not a database file"},
        {"a device", "/dev/zero", "QRXInfo", &QRXInfoLayout(),
         "/dev/zero: is a device, not a database file"},
        {"table missing", "QRX.DBZ", "TAXinfo", &TAXinfoLayout(),
         "QRX.DBZ: the file holds no table TAXinfo"},
        {"another layout", "QRX.DBZ", "QRXInfo", &TAXinfoLayout(),
         "QRX.DBZ: table QRXInfo has another layout (ZipCode 10, State 2, Area 28, City 25, "
         "County 25, AreaCode 3) than the program expects (ZipCode 10, TaxNum 100,"},
        {"missing folder", "NOPE/QRX.DBZ", "QRXInfo", &QRXInfoLayout(),
         "NOPE/QRX.DBZ: cannot open the file"},
        {"crafted column names", "CRAFTED.DBZ", "QRXInfo", &QRXInfoLayout(),
         "CRAFTED.DBZ: table QRXInfo has another layout (Zip?[2J?[31mCode 10, Bell? 5) than the "
         "program expects (ZipCode 10,"},
    };
    for (const Case& c : cases) {
        // A message shorter than expected is no problem for substr at position 0: it gives what
        // there is, and the comparison fails.
        EXPECT_EQ(OpenError(c.path, c.table, *c.layout).substr(0, c.message.size()), c.message)
            << c.name;
    }
    EXPECT_EQ(OpenError("QRX.DBZ"), "");  // and the refusals left the good file alone
}

TEST_F(EngineTest, ADamagedFileGivesAClearError) {
    OpenZip();
    engine_->BeginBulk(kZip);
    for (int i = 0; i < 3000; ++i) {
        test::Add(*engine_, {std::to_string(10000 + i), "CITY " + std::to_string(i % 97), "NY",
                             "PLACE", "COUNTY", "212"});
    }
    engine_->CloseAll();
    const auto size = fs::file_size("QRX.DBZ");
    // Above 40 pages of 4096 bytes the middle starts beyond page 20, and its 4 pages end before
    // the last 8 begin, so the cases below damage separate places.
    ASSERT_GT(size, 40u * 4096);

    struct Case {
        const char* name;
        std::function<void(std::fstream&)> damage;
        std::string message;
    };
    auto garbage = [](std::fstream& f, std::streamoff at, std::size_t n) {
        f.seekp(at);
        f << std::string(n, '\xA5');
    };
    // SQLite's header is the first 100 bytes. Overwriting it destroys the signature, hence "not a
    // database file"; garbage from byte 100 on spares the signature and ruins the schema page, so
    // the file is recognised and called damaged.
    const std::vector<Case> cases = {
        {"header overwritten", [&](std::fstream& f) { garbage(f, 0, 100); },
         "COPY.DBZ: not a database file"},
        {"pages in the middle overwritten",
         [&](std::fstream& f) { garbage(f, std::streamoff(size / 2), 4 * 4096); },
         "COPY.DBZ: the database file is damaged"},
        {"schema page overwritten", [&](std::fstream& f) { garbage(f, 100, 4000); },
         "COPY.DBZ: the database file is damaged"},
        {"last pages overwritten",
         [&](std::fstream& f) { garbage(f, std::streamoff(size - 8 * 4096), 8 * 4096); },
         "COPY.DBZ: the database file is damaged"},
    };
    for (const Case& c : cases) {
        // Each case starts from a whole copy, so damage does not add up from one to the next.
        fs::copy_file("QRX.DBZ", "COPY.DBZ", fs::copy_options::overwrite_existing);
        {
            // Opening with both in and out keeps the contents, where out alone would empty the
            // file. The block closes the stream, so the garbage is written out before the engine
            // reads.
            std::fstream f("COPY.DBZ", std::ios::in | std::ios::out | std::ios::binary);
            c.damage(f);
        }
        const auto [message, kind] = Failure("COPY.DBZ");
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.name;
        // The kind is Damaged for the overwritten header too, although its message speaks of no
        // database file.
        EXPECT_EQ(kind, ErrorKind::Damaged) << c.name;
    }
    fs::copy_file("QRX.DBZ", "COPY.DBZ", fs::copy_options::overwrite_existing);
    // The header survives the cut and still counts about twice as many pages as the file now has.
    fs::resize_file("COPY.DBZ", size / 2);
    EXPECT_EQ(OpenError("COPY.DBZ"),
              "COPY.DBZ: the database file is damaged; repair it with isamrepr")
        << "cut in half";
}

// Opening reads the structure only, so its cost does not grow with the file; a damaged
// row page shows when a move reads it.
TEST_F(EngineTest, DamageInTheRowsShowsWhenTheyAreRead) {
    OpenZip();
    engine_->BeginBulk(kZip);
    for (int i = 0; i < 3000; ++i) test::Add(*engine_, {std::to_string(10000 + i), "CITY"});
    engine_->CloseAll();
    {
        std::fstream f("QRX.DBZ", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(fs::file_size("QRX.DBZ") / 2));
        f << std::string(4 * 4096, '\xA5');
    }
    // Stands outside the try block on purpose: an error raised by the open itself would fail the
    // test.
    engine_->OpenTable("QRX.DBZ", "QRXInfo", kZip, QRXInfoLayout());
    try {
        for (const IndexDef& index : QRXInfoIndexes()) {
            engine_->SetIndex(kZip, index.name);
            // The empty body is enough, as the moves themselves have to read the pages; all
            // indexes are walked because any of them may lead to the damaged ones.
            for (engine_->MoveFirst(kZip); !engine_->AtEnd(kZip); engine_->MoveNext(kZip)) {
            }
        }
        // Reached only when no walk has thrown.
        ADD_FAILURE() << "no damage found";
    } catch (const EngineError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "QRX.DBZ: the database file is damaged; repair it with isamrepr");
        EXPECT_EQ(e.Kind(), ErrorKind::Damaged);
    }
}

}  // namespace
}  // namespace zipdb
