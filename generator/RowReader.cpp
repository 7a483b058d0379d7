#include "generator/RowReader.h"

#include <string>
#include <string_view>

#include "generator/DataFile.h"
#include "generator/DataLine.h"
#include "generator/GenerationError.h"

namespace generator {
namespace {

// One line of `file` into `record`, its first point of a zip code into `points`.
void PrepareLine(const DataFile& file, const std::string& line, std::string& decoded,
                 LineFields& fields, zipdb::ZipRecord& record, zipdb::FirstPoints& points) {
    try {
        DecodeLine(line, decoded);
    } catch (const GenerationError& error) {
        throw GenerationError(error.what() + (": " + file.Where()));
    }
    if (std::size_t at = FindControlCharacter(decoded); at != std::string::npos)
        throw GenerationError("Bad data file: " + file.Where() + " holds the control character " +
                              std::to_string(static_cast<unsigned char>(decoded[at])) +
                              " (the file is damaged or not a data file)");
    fields.Split(decoded);
    FillZipRecord(fields, record);
    // Only a zip code's first point is kept (the table holds one a zip code): memory grows
    // with the zip codes, not with the lines, and the degrees of a zip code that has its
    // point are not read again.
    if (fields.Filled() >= 8) {
        const std::string& zip = record.ZipCode();
        const std::size_t end = zip.find_last_not_of(' ');
        if (end != std::string::npos && !points.Has(std::string_view(zip).substr(0, end + 1)))
            if (auto point = LinePoint(fields, record))
                points.Add(point->zipCode, point->point, point->accuracy);
    }
}

}  // namespace

RowReader::RowReader(zipdb::FirstPoints& points)
    : points_(points), thread_([this] { ReadFiles(); }) {}

RowReader::~RowReader() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    readerWakes_.notify_one();
    thread_.join();
}

const RowReader::Batch& RowReader::Next() {
    std::unique_lock lock(mutex_);
    if (ready_ == 0) {
        callerWaits_ = true;
        callerWakes_.wait(lock, [&] { return ready_ > 0; });
        callerWaits_ = false;
    }
    return ring_[first_];
}

void RowReader::Release() {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        first_ = (first_ + 1) % Batches;
        --ready_;
        wake = readerWaits_ && ready_ <= Batches / 2;
    }
    if (wake) readerWakes_.notify_one();
}

void RowReader::ReadFiles() {
    for (int fileNumber = 1; fileNumber <= 9; ++fileNumber)
        if (!ReadFile(fileNumber)) return;
}

bool RowReader::ReadFile(int fileNumber) {
    Batch* batch = nullptr;
    bool atLine = false;
    try {
        DataFile file(fileNumber);
        while (file.NextLine(line_)) {
            if (!batch && !(batch = Acquire(fileNumber))) return false;
            atLine = true;
            PrepareLine(file, line_, decoded_, fields_, batch->records[batch->count], points_);
            atLine = false;
            if (++batch->count == batch->records.size()) {
                Publish();
                batch = nullptr;
            }
        }
    } catch (...) {
        if (!batch && !(batch = Acquire(fileNumber))) return false;
        batch->error = std::current_exception();
        batch->errorAtLine = atLine;
        Publish();
        return false;
    }
    if (!batch && !(batch = Acquire(fileNumber))) return false;
    batch->fileEnd = true;
    Publish();
    return true;
}

RowReader::Batch* RowReader::Acquire(int fileNumber) {
    std::unique_lock lock(mutex_);
    // Once the ring is full the reader waits until half of it is free again: one wake for
    // many batches.
    if (ready_ == Batches && !stop_) {
        readerWaits_ = true;
        readerWakes_.wait(lock, [&] { return stop_ || ready_ <= Batches / 2; });
        readerWaits_ = false;
    }
    if (stop_) return nullptr;
    Batch& batch = ring_[(first_ + ready_) % Batches];
    batch.fileNumber = fileNumber;
    batch.count = 0;
    batch.fileEnd = false;
    batch.error = nullptr;
    batch.errorAtLine = false;
    return &batch;
}

void RowReader::Publish() {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        ++ready_;
        wake = callerWaits_;
    }
    if (wake) callerWakes_.notify_one();
}

}  // namespace generator
