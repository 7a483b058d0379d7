// qrx started on a folder where one of its database files is bad: damaged, truncated,
// empty, another program's, a folder, a FIFO or /dev/zero. The real program in a terminal
// ends with exit status 1 and a message naming the file, the terminal restored, and nothing
// on disk changed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "tests/lookup/Fixture.h"
#include "tests/support/Tmux.h"

namespace lookuptest {
namespace {

namespace fs = std::filesystem;

struct BadFileCase {
    std::string name;
    std::string file;  // QRX.DBZ, TAX.DBZ or MEMO.DBZ
    void (*spoil)(const fs::path&);
    std::string message;  // part of the message
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

// Each entry of the folder: its kind, and the bytes of a regular file.
std::map<std::string, std::string> Entries(const fs::path& dir) {
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::directory_iterator(dir)) {
        const auto status = fs::symlink_status(e.path());
        std::string& entry = entries[e.path().filename().string()];
        entry = std::to_string(int(status.type())) + ":";
        if (status.type() == fs::file_type::symlink) entry += fs::read_symlink(e.path()).string();
        if (status.type() == fs::file_type::regular) entry += ReadFile(e.path());
    }
    return entries;
}

class BadDatabaseFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadDatabaseFile, EndsQrxWithAMessageNamingItAndChangesNothing) {
    const BadFileCase& c = GetParam();
    testsupport::TempDir dir;
    {
        testsupport::ScopedChdir in(dir.Path());
        MakeZipDatabase("QRX.DBZ", FivePlaces());
        AddExtra("TAX.DBZ", "36310", "4.5%", "Henry county seat");
        AddMemo("MEMO.DBZ", "36310", "Henry memo");
        WriteFile("QRX.LBL", "User:\r\n");
        c.spoil(dir.Path() / c.file);
    }
    const auto before = Entries(dir.Path());
    testsupport::TmuxSession t("env PS1='prompt$ ' sh -i", dir.Path());
    ASSERT_TRUE(t.WaitFor("prompt$")) << t.ScreenText();
    t.SendText("'" QRX_BIN "'; echo \"ended with $?\"");
    t.SendKeys({"Enter"});
    ASSERT_TRUE(t.WaitFor("ended with 1")) << t.ScreenText();
    // The message, once the terminal is restored: the rows between the command line and the
    // exit status, joined again.
    const auto rows = t.Screen();
    auto row = std::find_if(rows.begin(), rows.end(),
                            [](const std::string& r) { return r.starts_with("prompt$ "); });
    std::string shown;
    while (row != rows.end() && ++row != rows.end() && !row->starts_with("ended with")) {
        shown += *row;
    }
    EXPECT_NE(shown.find(c.file), std::string::npos) << t.ScreenText();
    EXPECT_NE(shown.find(c.message), std::string::npos) << t.ScreenText();
    EXPECT_EQ(t.Query("#{alternate_on}"), "0");
    EXPECT_TRUE(Entries(dir.Path()) == before) << "the folder changed";
}

// A file of the table engine with every page after the first overwritten.
void Damage(const fs::path& file) {
    std::string bytes = ReadFile(file);
    std::fill(bytes.begin() + 4096, bytes.end(), 'x');
    WriteFile(file, bytes);
}
void Truncate(const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }
void Empty(const fs::path& file) { fs::resize_file(file, 0); }
void Foreign(const fs::path& file) {
    fs::remove(file);
    zipdb::Engine engine;
    engine.OpenTable(file, "Customers", 1, zipdb::Layout({{zipdb::ColumnKind::Text, 9, "Name"}}));
}
void Folder(const fs::path& file) {
    fs::remove(file);
    fs::create_directory(file);
}
void Fifo(const fs::path& file) {
    fs::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
}
void DevZero(const fs::path& file) {
    fs::remove(file);
    fs::create_symlink("/dev/zero", file);
}

// The file under the name qrx creates it with (QRX.DBZ as qrxgen does, in another case),
// and an empty file of the name looked for beside it: what the sqlite3 shell's ATTACH
// 'TAX.DBZ' leaves.
void TwoSpellings(const fs::path& file) {
    const std::string name = file.filename().string();
    const std::string created = name == "TAX.DBZ"    ? "Tax.Dbz"
                                : name == "MEMO.DBZ" ? "MEMO.Dbz"
                                                     : "Qrx.Dbz";
    fs::rename(file, file.parent_path() / created);
    WriteFile(file, "");
}

// Each kind of bad file, with what the message says of it in QRX.DBZ and in the companion
// files TAX.DBZ and MEMO.DBZ (which qrx creates only when they are missing or empty).
struct BadKind {
    const char* name;
    void (*spoil)(const fs::path&);
    const char* zipMessage;
    const char* companionMessage;
};
constexpr BadKind kKinds[] = {
    {"Damaged", Damage, "the database file is damaged (the file cannot be read",
     "the database file is damaged (the file cannot be read"},
    {"Truncated", Truncate, "the database file is damaged; repair it with isamrepr",
     "the database file is damaged; repair it with isamrepr"},
    {"Empty", Empty, "not a zip code database (build it with qrxgen in this folder)", nullptr},
    {"TwoSpellings", TwoSpellings, "same file name in two spellings; QRX.DBZ holds no data",
     "same file name in two spellings"},
    {"Foreign", Foreign, "not a zip code database (build it with qrxgen in this folder)",
     "the file holds no table"},
    {"Folder", Folder, "is a folder, not a database file", "is a folder, not a database file"},
    {"Fifo", Fifo, "is a FIFO, not a database file", "is a FIFO, not a database file"},
    {"DevZero", DevZero, "is a device, not a database file", "is a device, not a database file"},
};

std::vector<BadFileCase> Cases() {
    std::vector<BadFileCase> cases;
    for (const std::string file : {"QRX.DBZ", "TAX.DBZ", "MEMO.DBZ"}) {
        for (const BadKind& kind : kKinds) {
            const char* message = file == "QRX.DBZ" ? kind.zipMessage : kind.companionMessage;
            if (message == nullptr) continue;  // an empty companion is created whole
            cases.push_back(
                {file.substr(0, file.find('.')) + kind.name, file, kind.spoil, message});
        }
        const std::string created = file == "TAX.DBZ" ? "Tax.Dbz" : "MEMO.Dbz";
        if (file != "QRX.DBZ") {
            cases.push_back(
                {file.substr(0, file.find('.')) + "TwoSpellingsWhole", file, TwoSpellings,
                 created + " and " + file + " are the same file name in two spellings; " + file +
                     " holds no data: remove it"});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, BadDatabaseFile, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace lookuptest
