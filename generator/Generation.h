#pragma once
// The generation run: confirmation, a new empty QRXInfo table, the import of QRX1.DAT to
// QRX9.DAT, the six indexes, the end. Its steps are the functions below, in the order they
// run; each failure is thrown (GenerationError or zipdb::EngineError) and reported by the
// program's top level.
//
// The old QRX.DBZ stays exactly as it was (or absent) until the run is complete: the table
// is built in a temporary file beside it, which replaces it once the six indexes are
// there. A run that ends any other way (an error, a quit, a kill) leaves the old database.
// The zip codes' coordinates (zipdb/Coordinates.h) are written into the same temporary
// file last, so the old database and its coordinates are only ever replaced together.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "console/Console.h"
#include "generator/ProgressPace.h"
#include "generator/RowReader.h"
#include "zipdb/Coordinates.h"
#include "zipdb/Engine.h"
#include "zipdb/Record.h"

namespace generator {

class Generation {
public:
    // Both outlive the generation.
    Generation(console::Console& console, zipdb::Engine& engine);
    ~Generation();  // a build that did not finish is thrown away
    Generation(const Generation&) = delete;
    Generation& operator=(const Generation&) = delete;

    // The whole run, in the current directory. Returns on every normal end (refused
    // confirmation, quit during the import, or the last index built). Throws after
    // throwing the unfinished build away.
    void Run();

    // What became of the old database, for a run that did not finish: a line for the
    // screen. Empty once the new database has replaced it, and when another run is
    // generating it.
    std::string KeptLine() const;

    std::int32_t LinesProcessed() const { return linesProcessed_; }

private:
    bool ConfirmGeneration();  // false: the answer was not "YES"
    void PrepareTable();
    bool ImportDataFiles();  // false: the user quit
    bool ImportFile(RowReader& reader, int fileNumber);
    void InsertBatch(const RowReader::Batch& batch);  // its records go into the table
    void ShowProgress();   // the "Processing:" line with the count so far
    void ShowLastCount();  // the same unless it shows that count already
    bool QuitRequested();  // the interruption after a key press
    void BuildIndexes();
    void ReplaceDatabase();   // the finished build becomes QRX.DBZ
    void Abandon() noexcept;  // the unfinished build is closed and removed
    void QuitGeneration();

    // The table number the generator opens QRXInfo under.
    static constexpr int QRXInfoTable = 2;
    // Output that is not a screen shows the count every this many lines (and at the end
    // of each file); a screen shows it as often as pace_ says.
    static constexpr std::int32_t ProgressInterval = 10000;
    // The keyboard is looked at for every this many lines of a file, from its first.
    static constexpr std::int32_t KeyCheckLines = 64;

    console::Console& console_;
    zipdb::Engine& engine_;
    zipdb::FirstPoints points_;  // the lines' coordinates, written after the indexes
    std::int32_t linesProcessed_ = 0;
    std::int32_t shownCount_ = 0;  // the count the "Processing:" line shows
    ProgressPace pace_;
    std::string answer_;                     // the confirmation answer, later each "Quit?" answer
    std::optional<base::AtomicFile> build_;  // the new database until it replaces QRX.DBZ
    bool replaced_ = false;
    bool otherRunning_ = false;  // another qrxgen is building QRX.DBZ in this folder
};

}  // namespace generator
