#pragma once
// The data files QRX1.DAT to QRX9.DAT read, decoded and split into records on a thread of
// their own, while the caller inserts the records read before: reading and preparing a line
// is independent of SQLite, so both go on at once. The records are filled in place in a
// small ring of batches (a bounded queue: memory stays the same whatever the files' size)
// and inserted from there.
//
// Batches come in file order, each of one file only; a file's last batch is marked, also
// when it holds no record. A failure ends the reading: the batch it ends carries it after
// its records, for the caller to throw when it gets there, exactly where a reader on the
// caller's own thread would have thrown it.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "generator/DataLine.h"
#include "zipdb/Coordinates.h"
#include "zipdb/Engine.h"
#include "zipdb/Record.h"

namespace generator {

class RowReader {
public:
    // The lines go into the table a batch at a time, one statement each, which saves SQLite
    // about 40% of its work per row.
    struct Batch {
        int fileNumber = 0;
        std::array<zipdb::ZipRecord, zipdb::Engine::InsertGroup> records;
        std::size_t count = 0;  // the records of the batch's lines, in line order
        bool fileEnd = false;   // the file has no line after these
        // Thrown after the batch's records: the failure that ended the reading.
        std::exception_ptr error;
        bool errorAtLine = false;  // it belongs to a line read (not to opening or reading)
    };

    // Starts reading. The first point of each zip code goes into `points`, which the caller
    // leaves alone until the reader is gone.
    explicit RowReader(zipdb::FirstPoints& points);
    ~RowReader();  // stops the reading where it is
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // The next batch, once it is ready; it stays the caller's until Release.
    const Batch& Next();
    void Release();

private:
    static constexpr std::size_t Batches = 32;

    // The reader's thread.
    void ReadFiles();
    bool ReadFile(int fileNumber);   // false: the reading ended (a failure or a stop)
    Batch* Acquire(int fileNumber);  // the batch after the ready ones, once free; none: stop
    void Publish();                  // that batch is ready

    zipdb::FirstPoints& points_;
    std::string line_, decoded_;  // the reader's line, stored and decoded
    LineFields fields_;
    std::array<Batch, Batches> ring_;
    std::mutex mutex_;  // guards what follows, down to the thread
    std::condition_variable callerWakes_, readerWakes_;
    std::size_t first_ = 0;  // the oldest batch not released
    std::size_t ready_ = 0;  // batches published and not released, from first_ on
    bool callerWaits_ = false, readerWaits_ = false;
    bool stop_ = false;
    std::thread thread_;  // last: started once everything above is there
};

}  // namespace generator
