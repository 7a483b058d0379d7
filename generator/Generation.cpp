#include "generator/Generation.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include "base/DosName.h"
#include "base/FileError.h"
#include "base/NoCase.h"
#include "generator/DataFile.h"
#include "generator/GenerationError.h"
#include "zipdb/Layout.h"

namespace generator {
namespace {

namespace fs = std::filesystem;

constexpr const char* DatabaseFile = "QRX.DBZ";
constexpr const char* TableName = "QRXInfo";

// Progress line of each index, written at column 5 of rows 7 to 12 before it is created.
// The names and key columns are those of zipdb::QRXInfoIndexes(), except that the first
// index names its column in capitals, as the engine matches column names ignoring case.
struct IndexStep {
    const char* progressLine;
    const char* name;
    std::vector<std::string> columns;
};
const std::vector<IndexStep>& IndexSteps() {
    static const std::vector<IndexStep> steps = {
        {"Generating Zip Index ......... 1 of 6", "ZIP", {"ZIPCODE"}},
        {"Generating State Index ....... 2 of 6", "STATE", {"State", "City"}},
        {"Generating Place Name Index .. 3 of 6", "Place", {"Area", "State"}},
        {"Generating City Index ........ 4 of 6", "City", {"City", "ZipCode"}},
        {"Generating County Index ...... 5 of 6", "County", {"County", "State", "ZipCode"}},
        {"Generating Area Code Index ... 6 of 6",
         "AreaCode",
         {"AreaCode", "State", "City", "ZipCode"}},
    };
    return steps;
}

// Whether `path` can be replaced: a database the user made read-only (a file without any
// write permission bit, also for root, who could otherwise replace anything) or a folder
// of that name is an access error, as deleting it would be. Empty when it can.
std::string WhyNotReplaceable(const fs::path& path) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) return {};
    if (S_ISDIR(status.st_mode)) return " is a folder";
    if (S_ISREG(status.st_mode) && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return " is read-only";
    return {};
}

// Every entry of the current directory named QRX.DBZ ignoring case.
std::vector<fs::path> DatabaseSpellings() { return base::AllSpellings({}, DatabaseFile); }

GenerationError AccessError(const base::FileError& error) {
    return GenerationError(std::string("Path/File access error: ") + error.what());
}

}  // namespace

Generation::Generation(console::Console& console, zipdb::Engine& engine)
    : console_(console), engine_(engine) {}

Generation::~Generation() { Abandon(); }

void Generation::Run() {
    try {
        if (!ConfirmGeneration()) return QuitGeneration();
        PrepareTable();
        if (!ImportDataFiles()) {
            Abandon();
            console_.Locate(24, 1);
            console_.Write(KeptLine());
            return QuitGeneration();
        }
        BuildIndexes();
        QuitGeneration();
    } catch (...) {
        Abandon();
        throw;
    }
}

std::string Generation::KeptLine() const {
    // What becomes of QRX.DBZ is the other run's; this one changed nothing.
    if (replaced_ || otherRunning_) return {};
    return base::FileExists(DatabaseFile) ? "The old database QRX.DBZ was kept unchanged."
                                          : "No database was made: QRX.DBZ does not exist.";
}

bool Generation::ConfirmGeneration() {
    console_.Clear();
    console_.WriteLine("QRX Database Generation Utility v4.0");
    console_.WriteLine("");
    console_.WriteLine("Only run this program to initially create the QRX zip code database.");
    console_.WriteLine("");
    answer_ = console_.LineInput("Type YES in capital letters to run this program. ");
    if (answer_ != "YES") return false;
    console_.Clear();
    console_.WriteLine("Generating the Database - Please Wait . . .");
    return true;
}

void Generation::PrepareTable() {
    if (const auto twice = base::TwoSpellings(DatabaseFile)) throw GenerationError(*twice);
    CheckDataFiles();
    // The old database stays as it is until the new one is complete: the table is built
    // in a temporary file beside it, which replaces it only at the end (BuildIndexes).
    // Every spelling of the name is checked now, as each one goes then.
    for (const fs::path& spelling : DatabaseSpellings()) {
        std::string why = WhyNotReplaceable(spelling);
        if (!why.empty())
            throw GenerationError("Path/File access error: " + spelling.string() + why);
    }
    const fs::path target = base::PathFor(DatabaseFile);
    // A killed run leaves its temporary database beside QRX.DBZ, and the journal of the
    // transaction it was in; this run removes both. The temporary database of a run that
    // is still going is its own: then this run is the second one and stops.
    base::RemoveStaleTemporaries(target);
    if (target != DatabaseFile) base::RemoveStaleTemporaries(DatabaseFile);
    try {
        build_.emplace(target, base::AtomicFile::Writers::One);
    } catch (const base::FileError& error) {
        if (error.Error() != EBUSY) throw AccessError(error);
        otherRunning_ = true;
        throw GenerationError(
            "Another qrxgen is generating QRX.DBZ in this folder; this one changed nothing.");
    }
    engine_.OpenTable(build_->TemporaryPath(), TableName, QRXInfoTable, zipdb::QRXInfoLayout());
    // One transaction for the whole load; CloseTable commits it.
    engine_.BeginBulk(QRXInfoTable);
}

bool Generation::ImportDataFiles() {
    // The files are read and their lines made into records on the reader's thread while
    // this one inserts them and keeps the screen and the keyboard.
    RowReader reader(points_);
    for (int fileNumber = 1; fileNumber <= 9; ++fileNumber)
        if (!ImportFile(reader, fileNumber)) return false;
    return true;
}

bool Generation::ImportFile(RowReader& reader, int fileNumber) {
    console_.Locate(3, 5);
    console_.WriteLine("Importing:  QRX" + std::to_string(fileNumber) + ".DAT");
    // A screen shows the count of the file's first line, then some twenty counts a second;
    // a file or pipe gets a line now and then. Wherever the import stops on a screen (a key,
    // an error, the file's end) it shows the count of the last line read, as if every
    // line's count had been written.
    const bool screen = console_.IsScreen();
    pace_.Restart();
    auto countLine = [&] {
        ++linesProcessed_;
        if (screen ? pace_.Due() : linesProcessed_ % ProgressInterval == 0) ShowProgress();
    };
    try {
        // Keys are looked for at the file's first line and then every KeyCheckLines lines:
        // a look is a system call, dearer than a line, and a key waits a fraction of a
        // millisecond.
        for (std::int32_t inFile = 0;;) {
            const RowReader::Batch& batch = reader.Next();
            for (std::size_t i = 0; i < batch.count; ++i, ++inFile) {
                countLine();
                if (inFile % KeyCheckLines == 0 && console_.PollKey()) {
                    if (screen) ShowLastCount();
                    if (QuitRequested()) return false;
                }
            }
            if (batch.error) {
                if (batch.errorAtLine) countLine();
                std::rethrow_exception(batch.error);
            }
            InsertBatch(batch);
            const bool fileEnd = batch.fileEnd;
            reader.Release();
            if (fileEnd) break;
        }
    } catch (...) {
        if (screen) ShowLastCount();
        throw;
    }
    ShowLastCount();  // the file's last count
    return true;
}

void Generation::InsertBatch(const RowReader::Batch& batch) {
    std::array<const zipdb::Record*, zipdb::Engine::InsertGroup> rows;
    for (std::size_t i = 0; i < batch.count; ++i) rows[i] = &batch.records[i];
    engine_.InsertMany(QRXInfoTable, std::span(rows.data(), batch.count));
}

void Generation::ShowProgress() {
    // "Processing:  " and the count with a blank before and after it.
    char text[48] = "Processing:   ";
    char* end = std::to_chars(text + 14, text + sizeof text - 1, linesProcessed_).ptr;
    *end++ = ' ';
    console_.Locate(5, 5);
    console_.WriteLine(std::string_view(text, static_cast<std::size_t>(end - text)));
    shownCount_ = linesProcessed_;
}

void Generation::ShowLastCount() {
    if (shownCount_ != linesProcessed_) ShowProgress();
}

bool Generation::QuitRequested() {
    console_.Locate(23, 1);
    answer_ = console_.LineInput("Quit?  ");
    if (base::UpperAscii(answer_).find('Y') != std::string::npos) return true;
    console_.Locate(23, 1);
    console_.Write(std::string(30, ' '));
    return false;
}

void Generation::BuildIndexes() {
    console_.Locate(5, 5);
    console_.WriteLine("Flushing buffers . . .");
    engine_.CloseAll();
    engine_.OpenTable(build_->TemporaryPath(), TableName, QRXInfoTable, zipdb::QRXInfoLayout());
    engine_.BeginBulk(QRXInfoTable);  // the six indexes are committed together at the end
    int row = 7;
    for (const IndexStep& step : IndexSteps()) {
        console_.Locate(row++, 5);
        console_.WriteLine(step.progressLine);
        console_.Flush();  // building an index takes a moment: show which one
        engine_.CreateIndex(QRXInfoTable, step.name, false, step.columns);
    }
    console_.Locate(14, 5);
    console_.WriteLine("Flushing Buffers ... Please wait . . .");
    console_.Flush();
    engine_.CloseAll();
    zipdb::WriteCoordinates(build_->TemporaryPath(), points_);
    ReplaceDatabase();
    console_.Locate(16, 5);
    console_.WriteLine("-- End --");
}

void Generation::ReplaceDatabase() {
    const fs::path kept = build_->Target().filename();
    try {
        build_->Commit();
    } catch (const base::FileError& error) {
        throw AccessError(error);
    }
    build_.reset();
    replaced_ = true;
    // Other spellings of the name would be found instead of the new database by a
    // program that looks for another spelling first.
    for (const fs::path& spelling : DatabaseSpellings()) {
        std::error_code ignored;
        if (spelling != kept) fs::remove(spelling, ignored);
    }
}

void Generation::Abandon() noexcept {
    if (!build_) return;
    try {
        engine_.CloseAll();
    } catch (const std::exception&) {
        // The temporary file goes anyway.
    }
    // The journal of a transaction that could not be committed; none once a failed
    // Commit has removed the temporary file itself.
    if (!build_->TemporaryPath().empty()) {
        std::error_code ignored;
        fs::remove(build_->TemporaryPath().string() + "-journal", ignored);
    }
    build_.reset();  // removes the temporary file
}

void Generation::QuitGeneration() {
    engine_.CloseAll();
    console_.Locate(23, 1);
    console_.Flush();
}

}  // namespace generator
