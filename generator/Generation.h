#pragma once
// The generation run: confirmation, a new empty QRXInfo table in QRX.DBZ, the import of
// QRX1.DAT to QRX9.DAT, the six indexes, the end. Its steps are the functions below, in
// the order they run; each failure is thrown (GenerationError or zipdb::EngineError) and
// reported by the program's top level.

#include <cstdint>
#include <string>

#include "console/Console.h"
#include "generator/DataLine.h"
#include "zipdb/Engine.h"
#include "zipdb/Record.h"

namespace generator {

class Generation {
public:
    // Both outlive the generation.
    Generation(console::Console& console, zipdb::Engine& engine);

    // The whole run, in the current directory. Returns on every normal end (refused
    // confirmation, quit during the import, or the last index built).
    void Run();

    std::int32_t LinesProcessed() const { return linesProcessed_; }

private:
    bool ConfirmGeneration();  // false: the answer was not "YES"
    void PrepareTable();
    bool ImportDataFiles();  // false: the user quit
    bool ImportFile(int fileNumber);
    bool QuitRequested();  // the interruption after a key press
    void BuildIndexes();
    void QuitGeneration();

    // The table number the generator opens QRXInfo under.
    static constexpr int QRXInfoTable = 2;

    console::Console& console_;
    zipdb::Engine& engine_;
    LineFields lineFields_;
    zipdb::ZipRecord zipRecord_;
    std::int32_t linesProcessed_ = 0;
    std::string answer_;  // the confirmation answer, later each "Quit?" answer
};

}  // namespace generator
