#include "generator/Generation.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

#include "base/DosName.h"
#include "generator/GenerationError.h"
#include "zipdb/Layout.h"

namespace generator {
namespace {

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

// The whole content of a data file, found ignoring case.
std::string ReadDataFile(const std::string& name) {
    std::optional<std::filesystem::path> path = base::FindFile(name);
    if (!path) throw GenerationError("File not found");
    std::string content;
    try {
        std::ifstream file(*path, std::ios::binary);
        if (file) content.assign(std::istreambuf_iterator<char>(file), {});
        if (!file && !file.eof()) throw GenerationError("Path/File access error");
    } catch (const std::ios_base::failure&) {  // e.g. a folder of that name
        throw GenerationError("Path/File access error");
    }
    return content;
}

// On Linux a file without any write permission bit counts as read-only, also for root
// (who could otherwise delete or overwrite anything).
bool IsReadOnly(const std::filesystem::path& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return false;
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || S_ISDIR(status.st_mode);
}

}  // namespace

Generation::Generation(console::Console& console, zipdb::Engine& engine)
    : console_(console), engine_(engine) {}

void Generation::Run() {
    if (!ConfirmGeneration()) return QuitGeneration();
    PrepareTable();
    if (!ImportDataFiles()) return QuitGeneration();
    BuildIndexes();
    QuitGeneration();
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
    // Every spelling of the name goes: a second one left behind (possible on Linux) would
    // be opened below and the new rows added to its old table.
    while (std::optional<std::filesystem::path> old = base::FindFile(DatabaseFile)) {
        std::error_code error;
        if (IsReadOnly(*old) || !std::filesystem::remove(*old, error))
            throw GenerationError("Path/File access error");
    }
    engine_.OpenTable(DatabaseFile, TableName, QRXInfoTable, zipdb::QRXInfoLayout());
    // One transaction for the whole load; CloseTable (also on quit or failure) commits it.
    engine_.BeginBulk(QRXInfoTable);
}

bool Generation::ImportDataFiles() {
    for (int fileNumber = 1; fileNumber <= 9; ++fileNumber)
        if (!ImportFile(fileNumber)) return false;
    return true;
}

bool Generation::ImportFile(int fileNumber) {
    std::string name = "QRX" + std::to_string(fileNumber) + ".DAT";
    console_.Locate(3, 5);
    console_.WriteLine("Importing:  " + name);
    const std::string content = ReadDataFile(name);

    // Lines end with CR LF (a lone LF is taken too); the line end is not part of the line.
    // A last line without a line end is a line; nothing after the last line end is not.
    std::size_t lineStart = 0;
    while (lineStart < content.size()) {
        std::size_t lineEnd = content.find('\n', lineStart);
        std::size_t next = lineEnd == std::string::npos ? content.size() : lineEnd + 1;
        if (lineEnd == std::string::npos) lineEnd = content.size();
        if (lineEnd > lineStart && content[lineEnd - 1] == '\r') --lineEnd;
        std::string_view line(content.data() + lineStart, lineEnd - lineStart);
        lineStart = next;

        ++linesProcessed_;
        console_.Locate(5, 5);
        console_.WriteLine("Processing:   " + std::to_string(linesProcessed_) + " ");
        lineFields_.Split(DecodeLine(line));
        FillZipRecord(lineFields_, zipRecord_);
        engine_.Insert(QRXInfoTable, zipRecord_);
        if (console_.PollKey() && QuitRequested()) return false;
    }
    return true;
}

bool Generation::QuitRequested() {
    console_.Locate(23, 1);
    answer_ = console_.LineInput("Quit?  ");
    std::string capitals = answer_;
    std::transform(capitals.begin(), capitals.end(), capitals.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (capitals.find('Y') != std::string::npos) return true;
    console_.Locate(23, 1);
    console_.Write(std::string(30, ' '));
    return false;
}

void Generation::BuildIndexes() {
    console_.Locate(5, 5);
    console_.WriteLine("Flushing buffers . . .");
    engine_.CloseAll();
    engine_.OpenTable(DatabaseFile, TableName, QRXInfoTable, zipdb::QRXInfoLayout());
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
    console_.Locate(16, 5);
    console_.WriteLine("-- End --");
}

void Generation::QuitGeneration() {
    engine_.CloseAll();
    console_.Locate(23, 1);
    console_.Flush();
}

}  // namespace generator
