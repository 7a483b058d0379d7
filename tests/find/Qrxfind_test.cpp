// qrxfind run as a user runs it, on the small fixture: each lookup, each format, the
// fields, the answers that find nothing, usage errors, and files it must refuse or wait
// for. Standard output, standard error and the exit status of each.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tests/find/FindFixture.h"
#include "tests/lookup/Fixture.h"
#include "zipdb/FileFormat.h"

namespace findtest {
namespace {

using testsupport::TempDir;

// Follows the message of each usage error on standard error.
const std::string kUsageLines =
    "Usage: qrxfind [OPTION]... [ZIP]...\nTry 'qrxfind --help' for more.\n";

// Gives each test a folder of its own with the full fixture, so a test may change or lock the
// database without touching another's.
class QrxfindFixture : public ::testing::Test {
protected:
    void SetUp() override { MakeFixture(dir_.Path()); }
    TempDir dir_;
};

// Compares output, messages and status for one command line after another, in one shared folder.
// The notes of 49007 hold a tab and an escape character, to tell the formats apart: text shows
// each as "?", CSV passes both on, and TSV writes the tab as a backslash and a t. The line break
// in the memo of 49085 becomes one mark in text and stays as it is inside CSV's quotes.
TEST_F(QrxfindFixture, AnswersEachInvocation) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out, err;
        int status;
    };
    // Reduces an answer to bare zip codes, one on a line, so that a case shows just which rows
    // were found and in what order.
    const std::vector<std::string> zipOnly = {"--fields", "zip", "--format", "tsv", "--no-header"};
    const auto zips = [&](std::vector<std::string> args) {
        args.insert(args.end(), zipOnly.begin(), zipOnly.end());
        return args;
    };
    // Status 0 goes with an answer, even if one of several zip codes is unknown; 1 means that the
    // lookup found nothing, and 2 that the command line is wrong. --distance needs both zip codes,
    // so one unknown gives 1. Order is part of the check: for area code 269, 49022 (Benton Harbor)
    // comes before 49007 (Kalamazoo). In nearInKm, 75 km are about 46.6 miles, which takes in
    // 49008 at 46.5 miles but not 49007 at 48.3.
    const Case cases[] = {
        {"zipCodesEveryRow", zips({"49085", "60601"}), "49085\n49085\n60601\n", "", 0},
        {"zipCodeMissingAmongFound", zips({"99999", "60602"}), "60602\n", "no zip code '99999'\n",
         0},
        {"prefixInZipOrder", zips({"--prefix", "4"}),
         "43701-1234\n49007\n49008\n49022\n49085\n49085\n", "", 0},
        {"cityOfAStateAnyCase", zips({"--city", "KALAMAZOO", "--state", "mi"}), "49007\n49008\n",
         "", 0},
        {"cityWithoutAccent", zips({"--city", "mayaguez  "}), "00680\n", "", 0},
        {"cityInCityOrder", zips({"--city", "chicago"}), "60601\n60602\n", "", 0},
        {"countyOfAState", zips({"--county", "berrien", "--state", "MI"}), "49022\n49085\n49085\n",
         "", 0},
        {"placeName", zips({"--place", "saint joseph"}), "49085\n", "", 0},
        {"state", zips({"--state", "IL"}), "60601\n60602\n", "", 0},
        {"areaCodeInItsOrder", zips({"--area-code", "269"}), "49022\n49007\n49008\n49085\n49085\n",
         "", 0},
        {"cityStartsWith", zips({"--city", "ka", "--starts-with", "--state", "MI"}),
         "49007\n49008\n", "", 0},
        {"placeStartsWithOtherState", zips({"--place", "sh", "--starts-with", "--state", "IL"}), "",
         "no place starting with 'sh' in IL\n", 1},
        {"cityTypoSuggests",
         {"--city", "Kalamzoo", "--state", "MI"},
         "",
         "no city 'Kalamzoo' in MI; did you mean: Kalamazoo\n",
         1},
        {"countyTypoSuggests",
         {"--county", "Berien", "--state", "mi"},
         "",
         "no county 'Berien' in mi; did you mean: Berrien\n",
         1},
        {"nothingNear",
         {"--city", "Springfield", "--state", "IL"},
         "",
         "no city 'Springfield' in IL\n",
         1},
        {"missingState", {"--state", "ZZ"}, "", "no zip codes in state 'ZZ'\n", 1},
        {"emptyAnswer", {"--area-code", "999"}, "", "no area code '999'\n", 1},
        {"text",
         {"49085", "--fields", "zip,place,user,memo"},
         "Zip    Place         Tax rate:  Memo\n"
         "49085  Saint Joseph  東京 6%    line one↵line, \"two\"\n"
         "49085  Shoreham      東京 6%    line one↵line, \"two\"\n",
         "",
         0},
        {"textIsSafe", {"49007", "--fields", "notes", "--no-header"}, "tab?here ?[31mred\n", "", 0},
        {"csvQuotes",
         {"49007", "--fields", "zip,user,notes", "--format", "csv"},
         "zip,user,notes\r\n49007,\"A, \"\"B\"\"\",tab\there \x1b[31mred\r\n",
         "",
         0},
        {"csvMemo",
         {"49085", "--fields", "zip", "--memo", "--format", "csv", "--no-header"},
         "49085,\"line one\r\nline, \"\"two\"\"\"\r\n49085,\"line one\r\nline, \"\"two\"\"\"\r\n",
         "",
         0},
        {"tsvEscapes",
         {"49007", "--fields", "zip,notes", "--format", "tsv"},
         "zip\tnotes\n49007\ttab\\there \x1b[31mred\n",
         "",
         0},
        {"json",
         {"60601", "43701-1234", "--fields", "zip,latitude,longitude,user", "--format", "json"},
         "[\n{\"zip\":\"60601\",\"latitude\":41.8858,\"longitude\":-87.6181,\"user\":\"\"},\n"
         "{\"zip\":\"43701-1234\",\"latitude\":null,\"longitude\":null,\"user\":\"\"}\n]\n",
         "",
         0},
        {"nearNearestFirstCentreFirst",
         {"--near", "49085", "--miles", "50", "--fields", "distance,zip,city", "--format", "tsv",
          "--no-header"},
         "0.0\t49085\tSaint Joseph\n0.0\t49085\tSaint Joseph\n4.2\t49022\tBenton Harbor\n"
         "46.5\t49008\tKalamazoo\n48.3\t49007\tKalamazoo\n",
         "",
         0},
        {"nearInKm", zips({"--near", "49085", "--km", "75"}), "49085\n49085\n49022\n49008\n", "",
         0},
        {"nearRadiusZero", zips({"--near", "60601", "--miles", "0"}), "60601\n", "", 0},
        {"nearCentreWithoutCoordinates",
         {"--near", "43701-1234", "--miles", "5"},
         "",
         "zip code '43701-1234' has no coordinates\n",
         1},
        {"nearUnknownCentre", {"--near", "99999", "--miles", "5"}, "", "no zip code '99999'\n", 1},
        {"distance",
         {"--distance", "49085", "60601"},
         "49085 Saint Joseph, MI to 60601 Chicago, IL: 59.8 miles (96.3 km)\n",
         "",
         0},
        {"distanceAsRows",
         {"--distance", "49085", "00680", "--fields", "distance,zip", "--format", "csv"},
         "distance,zip\r\n0.0,49085\r\n2002.9,00680\r\n",
         "",
         0},
        {"distanceUnknown", {"--distance", "49085", "1"}, "", "no zip code '1'\n", 1},
        {"jsonl",
         {"--prefix", "4900", "--fields", "zip,user", "--format", "jsonl"},
         "{\"zip\":\"49007\",\"user\":\"A, \\\"B\\\"\"}\n{\"zip\":\"49008\",\"user\":\"\"}\n",
         "",
         0},
        {"fieldsOrdered",
         {"43701-1234", "--fields", "county,zip,area_code", "--format", "csv"},
         "county,zip,area_code\r\nMuskingum,43701-1234,740\r\n",
         "",
         0},
        {"usageNoValue", {"--city"}, "", "qrxfind: option --city needs a value\n" + kUsageLines, 2},
        {"usageTwoLookups",
         {"--city", "A", "--county", "B"},
         "",
         "qrxfind: one lookup at a time: --city and --county\n" + kUsageLines,
         2},
        {"usageNothing",
         {},
         "",
         "qrxfind: nothing to look up: give zip codes or a lookup option\n" + kUsageLines,
         2},
        {"usageFormat",
         {"1", "--format", "xml"},
         "",
         "qrxfind: unknown format 'xml' (text, csv, tsv, json or jsonl)\n" + kUsageLines,
         2},
        {"usageField",
         {"1", "--fields", "zip,lat"},
         "",
         "qrxfind: unknown field 'lat' (fields: zip,city,place,state,county,area_code,latitude,"
         "longitude,distance,user,notes,memo)\n" +
             kUsageLines,
         2},
        {"usageNearWithoutDistance",
         {"--near", "49085"},
         "",
         "qrxfind: --near needs --miles N or --km N\n" + kUsageLines,
         2},
        {"usageBadMiles",
         {"--near", "49085", "--miles", "-3"},
         "",
         "qrxfind: --miles needs a distance of zero or more, not '-3'\n" + kUsageLines,
         2},
        {"usageDistanceOneZip",
         {"--distance", "49085"},
         "",
         "qrxfind: --distance needs two zip codes\n" + kUsageLines,
         2},
        {"version", {"--version"}, "qrxfind " QRX_VERSION "\n", "", 0},
    };
    // Taken once before the first run and compared after the last, so a difference tells that some
    // case changed the folder, but not which.
    const auto before = Snapshot(dir_.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = Qrxfind(dir_.Path(), c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.exitStatus, c.status);
    }
    // Only read: every file as it was, and none added.
    EXPECT_EQ(Snapshot(dir_.Path()), before);
}

// Without TAX.DBZ, MEMO.DBZ and QRX.LBL: empty user field, notes and memo under qrx's
// caption, and no file created. Without coordinates: the coordinate fields are empty, and
// --near says how to add them.
TEST(QrxfindFiles, CompanionsAndCoordinatesMissing) {
    TempDir dir;
    // Neither companion files nor coordinates: only QRX.DBZ is made.
    MakeFixture(dir.Path(), false, false);
    const auto before = Snapshot(dir.Path());
    auto r = Qrxfind(dir.Path(), {"49007", "--fields", "zip,user,notes,memo,latitude"});
    // "User:" is the caption used when there is no QRX.LBL. The row stops after the zip code
    // because empty cells at the end of a line are not padded with blanks.
    EXPECT_EQ(r.out, "Zip    User:  Notes  Memo  Latitude\n49007\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    r = Qrxfind(dir.Path(), {"--near", "49007", "--miles", "5"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "qrxfind: QRX.DBZ: The database has no coordinates: prepare the data files "
              "with qrxprep, then build the database again with qrxgen.\n");
    // A database without any coordinates counts as trouble with the file, status 2, while a single
    // centre without them, in a database that has others, gives 1.
    EXPECT_EQ(r.exitStatus, 2);
    // SQLite by default creates a database that it is asked to open and cannot find; a companion
    // file opened that way would show up here.
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

TEST(QrxfindFiles, DirOption) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "zip");
    MakeFixture(dir.Path() / "zip");
    // The program runs one folder above the data, so the relative name given to --dir has to lead
    // it there.
    const auto r = Qrxfind(dir.Path(), {"--dir", "zip", "--state", "OH", "--fields", "zip,user"});
    // The caption "Tax rate:" shows that QRX.LBL is read from that folder too. The first column is
    // as wide as 43701-1234: "Zip" and 9 blanks make 12, which is 10 characters and a gap of 2.
    EXPECT_EQ(r.out, "Zip         Tax rate:\n43701-1234\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
}

// Files qrxfind cannot read: the message names the file, as qrx's does, and the status is 2.
TEST(QrxfindFiles, RefusesMissingDamagedAndForeignFiles) {
    // `make` fills an empty folder with the files of the case; `err` is the whole message
    // expected.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        std::string err;
    };
    // Returns a maker that writes the full fixture and then runs the statements on its database.
    // The inner function keeps its own copy of the text, because it is called only after the
    // argument is gone.
    const auto sql = [](const std::string& statements) {
        return [statements](const std::filesystem::path& dir) {
            MakeFixture(dir);
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((dir / "QRX.DBZ").c_str(), &db), SQLITE_OK);
            sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr);
            sqlite3_close(db);
        };
    };
    // The cases go from no file at all, through a file that is not SQLite's, to valid SQLite
    // databases that lack an index or the tables and application id of a zip code database. The
    // last two differ in their advice: repair the file, or build one.
    const Case cases[] = {
        {"missing", [](const std::filesystem::path&) {},
         "qrxfind: QRX.DBZ: the file does not exist\n"},
        {"notADatabase",
         [](const std::filesystem::path& dir) {
             lookuptest::WriteFile(dir / "QRX.DBZ", std::string(4096, 'x'));
         },
         "qrxfind: QRX.DBZ: not a database file\n"},
        {"indexDropped", sql("DROP INDEX City"),
         "qrxfind: QRX.DBZ: the database file is damaged (the index City is missing); repair it "
         "with isamrepr\n"},
        {"foreign",
         sql("PRAGMA application_id=0; DROP TABLE qrx_layout; DROP TABLE QRXInfo; "
             "CREATE TABLE notes(x)"),
         "qrxfind: QRX.DBZ: not a zip code database (build it with qrxgen in this folder)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir.Path());
        // The intact fixture answers this lookup, so a refusal here comes from what `make` did to
        // the files.
        const auto r = Qrxfind(dir.Path(), {"49085"});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.exitStatus, 2);
    }
}

// --near's rows carry the user field, notes and memo of their zip code, as a lookup of the
// same zip codes shows them (49085 has two rows; 49022 lies 4.2 miles away).
TEST_F(QrxfindFixture, NearRowsCarryTheirCompanions) {
    // Added to both command lines, so that the two outputs can be compared as whole texts.
    const std::vector<std::string> shown = {"--fields", "zip,user,notes,memo", "--format", "json"};
    auto near = std::vector<std::string>{"--near", "49085", "--miles", "5"};
    // The order matters: --near lists 49085 at 0.0 miles before 49022 at 4.2, and the plain lookup
    // is given them in the same order. The next zip code, 49008 at 46.5 miles, lies far outside
    // the 5.
    auto zips = std::vector<std::string>{"49085", "49022"};
    near.insert(near.end(), shown.begin(), shown.end());
    zips.insert(zips.end(), shown.begin(), shown.end());
    const auto byNear = Qrxfind(dir_.Path(), near);
    const auto byZip = Qrxfind(dir_.Path(), zips);
    EXPECT_EQ(byNear.exitStatus, 0) << byNear.err;
    // Two answers that both lack the companions would be equal as well, so one of them is first
    // checked for the note itself.
    EXPECT_NE(byZip.out.find("\"notes\":\"call first\""), std::string::npos) << byZip.out;
    EXPECT_EQ(byNear.out, byZip.out);
}

// A zip code whose rows were deleted after the coordinates were written keeps its point,
// but --near answers only for the rows QRXInfo holds.
TEST_F(QrxfindFixture, NearLeavesOutZipCodesNoLongerHeld) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_.Path() / "QRX.DBZ").c_str(), &db), SQLITE_OK);
    // SQLite refuses a statement that needs a collation unknown to the connection, so the
    // program's own has to be registered before the rows are touched.
    zipdb::fileformat::RegisterTextCollation(db);
    ASSERT_EQ(
        sqlite3_exec(db, "DELETE FROM QRXInfo WHERE ZipCode = '49022'", nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Closed before the run, so that qrxfind finds no lock on the file.
    sqlite3_close(db);
    const auto r = Qrxfind(dir_.Path(), {"--near", "49085", "--miles", "50", "--fields",
                                         "distance,zip", "--format", "tsv", "--no-header"});
    // 49022 would stand second in distance, at 4.2 miles and well inside the radius of 50; its
    // point alone does not bring it into the answer.
    EXPECT_EQ(r.out, "0.0\t49085\n0.0\t49085\n46.5\t49008\n48.3\t49007\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
}

// Another program writing: while it only holds its write lock, qrxfind reads what is
// committed and the writer commits after; while it holds the file exclusively, qrxfind
// waits its moment and then says the file is busy.
TEST_F(QrxfindFixture, FileHeldByAWriter) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_.Path() / "QRX.DBZ").c_str(), &db), SQLITE_OK);
    zipdb::fileformat::RegisterTextCollation(db);
    // BEGIN IMMEDIATE takes the write lock at once but still lets others read. The deletion stays
    // open, so it is visible only to this connection.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE; DELETE FROM QRXInfo WHERE ZipCode = '60601'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto r = Qrxfind(dir_.Path(), {"60601", "--fields", "zip"});
    // The row is still found, because its deletion has not been committed.
    EXPECT_EQ(r.out, "Zip\n60601\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // The commit needs the readers to be gone; it succeeds because qrxfind has ended and left no
    // lock behind.
    EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    r = Qrxfind(dir_.Path(), {"60601"});
    // Now that the deletion is committed the zip code is unknown, which is an empty answer and not
    // an error with the file.
    EXPECT_EQ(r.exitStatus, 1);

    // An exclusive transaction shuts out readers as well. It stays open during the whole run, so
    // waiting cannot help qrxfind.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    r = Qrxfind(dir_.Path(), {"60602"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "qrxfind: QRX.DBZ: the file is in use by another program\n");
    EXPECT_EQ(r.exitStatus, 2);
    // Nothing was changed; this only gives up the lock.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A reader that is gone before qrxfind writes: no message, and the status of a full answer.
TEST_F(QrxfindFixture, ClosedPipeEndsQuietly) {
    // The read end is closed before qrxfind starts, so its first write already meets a broken
    // pipe. Python reports a child ended by a signal with a negative code, so a 0 also shows that
    // SIGPIPE did not end it. The script prints the status and the error text in one line.
    const std::string script =
        "import os, subprocess, sys\n"
        "r, w = os.pipe()\n"
        "os.close(r)\n"
        "p = subprocess.run(sys.argv[1:], stdout=w, stderr=subprocess.PIPE)\n"
        "print(p.returncode, repr(p.stderr.decode()))\n";
    const auto r = testsupport::RunProcess(
        PYTHON3, {"-c", script, QRXFIND_BIN, "--state", "MI", "--format", "csv"}, dir_.Path());
    // The quotes are Python's way of showing an empty string: nothing was written to standard
    // error.
    EXPECT_EQ(r.out, "0 ''\n") << r.err;
}

// The bash completion installed with the package: options, formats and field lists.
TEST(QrxfindCompletion, CompletesOptionsFormatsAndFields) {
    struct Case {
        const char* name;
        std::string words;  // the command line so far, the last word being completed
        std::string replies;
    };
    // Several replies are joined by a blank, as in "json jsonl". Within a field list the reply
    // repeats the fields already typed, because it stands for the whole word: "zip,co" becomes
    // "zip,county".
    const Case cases[] = {
        {"option", "qrxfind --for", "--format"},
        {"format", "qrxfind --format js", "json jsonl"},
        {"secondField", "qrxfind --fields zip,co", "zip,county"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Does by hand what bash does when a completion is asked for: it splits the words at
        // blanks into COMP_WORDS and points COMP_CWORD at the last one. "qrxfind --for" gives two
        // words, so the index is 1. The function leaves its replies in COMPREPLY.
        const std::string script =
            "source \"$0\"; COMP_WORDS=($1); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
            "_qrxfind; echo \"${COMPREPLY[*]}\"";
        // After -c and the script, bash takes the next argument as $0, here the completion file,
        // and the one after it as $1, the command line.
        const auto r = testsupport::RunProcess(
            "/bin/bash", {"-c", script, SOURCE_DIR "/packaging/completion/qrxfind", c.words}, ".");
        EXPECT_EQ(r.out, c.replies + "\n") << r.err;
    }
}

}  // namespace
}  // namespace findtest
