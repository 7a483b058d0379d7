// The engine room: table numbers to tables, the one connection they all run on, bulk mode
// and transactions.
//
// The connection. The first table opened puts its file on the connection as the main
// database; every other one is attached as "t<table number>" (FileFormat.h says why).
// Closing an attached table detaches its file. Closing the main table while others stay
// open (qrx's Reindex closes the zip code table and opens it again) cannot detach it, so
// the connection is opened anew with the lowest-numbered remaining table as main and the
// others attached again (Rehome); the tables keep their cursors and prepare their
// statements again. A file is only ever opened or closed outside a transaction: SQLite
// cannot attach or detach inside one.
//
// Bulk mode and transactions are the connection's one transaction: a bulk load is BEGIN
// IMMEDIATE, committed by CommitBulk and CloseTable; a transaction is BEGIN (each file is
// locked for writing when first written), committed by CommitTransaction.

#include "zipdb/Engine.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>

#include "base/AtomicFile.h"
#include "base/FileError.h"
#include "base/SafeText.h"
#include "zipdb/Connection.h"
#include "zipdb/FileFormat.h"
#include "zipdb/Table.h"

namespace zipdb {

namespace {

constexpr int kMaxTableNumber = 255;

// What SQLite allows to be attached to one connection, plus the main database.
constexpr std::size_t kMaxOpenTables = 11;

std::string SchemaFor(int tableNumber) { return "t" + std::to_string(tableNumber); }

std::string Number(int tableNumber) { return "table number " + std::to_string(tableNumber); }

}  // namespace

Engine::Engine() : Engine(Access::ReadWrite) {}

Engine::Engine(Access access)
    : connection_(std::make_unique<Connection>(access == Access::ReadOnly)) {}

Engine::~Engine() {
    try {
        CloseAll();  // commits bulk work
    } catch (...) {
        // Nothing to tell from a destructor; closing the connection rolls back the rest.
    }
}

Table& Engine::Get(int tableNumber) const {
    if (!IsOpen(tableNumber)) throw EngineError(Number(tableNumber) + " is not open");
    return *tables_[std::size_t(tableNumber)];
}

bool Engine::IsOpen(int tableNumber) const {
    return tableNumber >= 0 && std::size_t(tableNumber) < tables_.size() &&
           tables_[std::size_t(tableNumber)] != nullptr;
}

Table& Engine::Use(int tableNumber) const {
    Table& table = Get(tableNumber);
    if (!table.Failure().empty()) throw EngineError(table.Failure());
    return table;
}

Table& Engine::ForWriting(int tableNumber) {
    Table& table = Use(tableNumber);
    if (InTransaction()) {
        if (std::ranges::find(transactionTables_, tableNumber) == transactionTables_.end()) {
            throw EngineError(Number(tableNumber) + " (" + table.Description() +
                              ") is not part of the open transaction");
        }
        if (!connection_->SqliteInTransaction()) {
            throw EngineError("the open transaction was undone by an earlier failure (" +
                              Files(transactionTables_) + "); it must be rolled back");
        }
    }
    return table;
}

std::string Engine::Files(const std::vector<int>& tableNumbers) const {
    std::string out;
    for (int n : tableNumbers) {
        if (IsOpen(n)) out += (out.empty() ? "" : ", ") + Get(n).Where();
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Opening and closing

void Engine::OpenTable(const std::filesystem::path& file, std::string_view tableName,
                       int tableNumber, const Layout& layout, OpenMode mode, bool keepReading) {
    if (tableNumber < 0 || tableNumber > kMaxTableNumber) {
        throw EngineError(Number(tableNumber) + " is not valid (0 to " +
                          std::to_string(kMaxTableNumber) + ")");
    }
    if (IsOpen(tableNumber)) {
        throw EngineError(Number(tableNumber) + " is already in use (" +
                          Get(tableNumber).Description() + ")");
    }
    if (file.empty()) throw EngineError("no database file name given");
    const std::string where = base::SafeText(file.string());
    Table::CheckNames(tableName, layout);
    if (InTransaction()) {
        throw EngineError(where + ": no table can be opened inside a transaction");
    }
    std::error_code ec;
    // SQLite would open a FIFO or a device too, and then fail with a read error, or take
    // /dev/zero for an empty database: anything but a regular file is named for what it is.
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    switch (status.type()) {
        case std::filesystem::file_type::directory:
            throw EngineError(where + ": is a folder, not a database file");
        case std::filesystem::file_type::fifo:
            throw EngineError(where + ": is a FIFO, not a database file");
        case std::filesystem::file_type::character:
        case std::filesystem::file_type::block:
            throw EngineError(where + ": is a device, not a database file");
        case std::filesystem::file_type::socket:
            throw EngineError(where + ": is a socket, not a database file");
        default:
            break;
    }
    if (connection_->ReadOnly()) mode = OpenMode::MustExist;
    if (mode == OpenMode::MustExist && !std::filesystem::exists(status)) {
        throw EngineError(where + ": the file does not exist", ErrorKind::Foreign);
    }
    const auto open = std::ranges::count_if(tables_, [](const auto& t) { return t != nullptr; });
    if (std::size_t(open) >= kMaxOpenTables) {
        throw EngineError(where + ": at most " + std::to_string(kMaxOpenTables) +
                          " tables can be open at a time");
    }

    // A file is attached only outside a write transaction: the bulk work so far is
    // committed. A read transaction kept from the opening before goes on.
    CommitBulkWork();
    if (!keepReading) connection_->EndRead();
    const std::filesystem::path absolute = std::filesystem::absolute(file);
    const bool main = !connection_->IsOpen();
    const std::string schema = main ? "main" : SchemaFor(tableNumber);
    const bool create = mode == OpenMode::CreateIfMissing;
    bool onConnection = false;
    try {
        if (main) {
            connection_->Open(absolute, where, {.create = create, .keepReading = true});
        } else {
            connection_->Attach(absolute, schema, create, where, true);
        }
        onConnection = true;
        auto table = std::make_unique<Table>(*connection_, schema, absolute, where, layout);
        table->Open(tableName, mode, keepReading);
        if (tables_.size() <= std::size_t(tableNumber)) {
            tables_.resize(std::size_t(tableNumber) + 1);
        }
        tables_[std::size_t(tableNumber)] = std::move(table);
        if (main) mainTable_ = tableNumber;
    } catch (...) {
        if (onConnection) {
            connection_->Rollback();
            if (main) {
                connection_->Close();
            } else {
                try {
                    connection_->Detach(schema, where);
                } catch (...) {
                }
            }
        }
        try {
            ResumeBulk();
        } catch (...) {
        }
        throw;
    }
    ResumeBulk();
}

void Engine::CloseTable(int tableNumber) {
    Get(tableNumber);
    if (InTransaction()) {
        throw EngineError(Number(tableNumber) + " cannot be closed inside a transaction");
    }
    std::erase(bulkTables_, tableNumber);
    try {
        CommitBulkWork();
    } catch (...) {
        // The failed commit is reported; what it could not write is given up, and the
        // table is closed either way.
        connection_->Rollback();
        try {
            CloseOne(tableNumber);
            ResumeBulk();
        } catch (...) {
        }
        throw;
    }
    CloseOne(tableNumber);
    ResumeBulk();
}

// Closes one table outside any transaction; the connection goes on with the others.
void Engine::CloseOne(int tableNumber) {
    connection_->EndRead();  // nothing else is open here
    const std::string where = Get(tableNumber).Where();
    const std::string schema = Get(tableNumber).Schema();
    tables_[std::size_t(tableNumber)].reset();  // its statements are finalized
    if (tableNumber != mainTable_) {
        connection_->Detach(schema, where);
        return;
    }
    mainTable_ = -1;
    for (auto& table : tables_) {
        if (table) table->ForgetStatements();
    }
    connection_->Close();
    Rehome();
}

// Opens the connection anew on the files of the open tables, the lowest-numbered as main.
void Engine::Rehome() {
    std::optional<EngineError> firstError;
    for (std::size_t n = 0; n < tables_.size(); ++n) {
        Table* table = tables_[n].get();
        if (!table) continue;
        // The file was opened and checked before; it must exist now.
        const bool main = !connection_->IsOpen();
        const std::string schema = main ? "main" : SchemaFor(int(n));
        try {
            if (main) {
                connection_->Open(table->File(), table->Where());
                mainTable_ = int(n);
            } else {
                connection_->Attach(table->File(), schema, false, table->Where());
            }
            table->MoveTo(*connection_, schema);
        } catch (const EngineError& e) {
            // A table whose file is gone is closed; the message says which.
            if (!firstError) {
                firstError.emplace(std::string(e.what()) + "; " + Number(int(n)) + " is closed",
                                   e.Kind());
            }
            tables_[n].reset();
        }
    }
    if (firstError) throw *firstError;
}

void Engine::CloseAll() {
    RollbackTransaction();
    bulkTables_.clear();
    std::optional<EngineError> failedCommit;
    try {
        CommitBulkWork();
    } catch (const EngineError& e) {
        failedCommit = e;
    }
    connection_->Rollback();
    tables_.clear();  // every statement is finalized before the connection closes
    mainTable_ = -1;
    connection_->Close();
    if (failedCommit) throw *failedCommit;
}

// ---------------------------------------------------------------------------------------
// Bulk mode

void Engine::BeginBulk(int tableNumber) {
    Table& table = Get(tableNumber);
    if (std::ranges::find(bulkTables_, tableNumber) != bulkTables_.end()) return;
    if (InTransaction()) {
        throw EngineError("table " + table.Description() + " is in a transaction; no bulk load");
    }
    if (connection_->GetMode() != Connection::Mode::Bulk) {
        connection_->Begin(Connection::Mode::Bulk, table.Where(), "starting the bulk load");
    }
    bulkTables_.push_back(tableNumber);
}

void Engine::CommitBulk(int tableNumber) {
    Get(tableNumber);
    if (std::ranges::find(bulkTables_, tableNumber) == bulkTables_.end()) return;
    CommitBulkWork();
    ResumeBulk();
}

// Commits the bulk transaction, if one is open; the tables stay in bulk mode.
void Engine::CommitBulkWork() {
    if (connection_->GetMode() != Connection::Mode::Bulk) return;
    std::vector<int> all;
    for (std::size_t n = 0; n < tables_.size(); ++n) {
        if (tables_[n]) all.push_back(int(n));
    }
    try {
        connection_->Commit(Files(all), "writing the loaded rows");
    } catch (...) {
        if (connection_->GetMode() != Connection::Mode::Bulk) bulkTables_.clear();  // lost
        throw;
    }
}

// Starts the bulk transaction again while tables are in bulk mode.
void Engine::ResumeBulk() {
    if (bulkTables_.empty() || connection_->GetMode() == Connection::Mode::Bulk) return;
    connection_->Begin(Connection::Mode::Bulk, Files(bulkTables_), "continuing the bulk load");
}

// ---------------------------------------------------------------------------------------
// Transactions over several tables

void Engine::BeginTransaction(const std::vector<int>& tableNumbers) {
    if (InTransaction()) throw EngineError("a transaction is already open");
    if (tableNumbers.empty()) throw EngineError("a transaction needs at least one table");
    for (int n : tableNumbers) Use(n);
    if (!bulkTables_.empty()) {
        throw EngineError("table " + Get(bulkTables_.front()).Description() +
                          " is in bulk mode; no transaction possible");
    }
    connection_->Begin(Connection::Mode::Transaction, Files(tableNumbers), "starting a change");
    for (int n : tableNumbers) {
        if (std::ranges::find(transactionTables_, n) != transactionTables_.end()) continue;
        Get(n).SavePosition();
        transactionTables_.push_back(n);
    }
}

void Engine::CommitTransaction() {
    if (!InTransaction()) throw EngineError("no transaction is open");
    try {
        if (!connection_->SqliteInTransaction()) {
            throw EngineError("the open transaction was undone by an earlier failure (" +
                              Files(transactionTables_) + ")");
        }
        connection_->Commit(Files(transactionTables_), "writing the change");
    } catch (...) {
        RollbackTransaction();
        throw;
    }
    for (int n : transactionTables_) Get(n).Committed();
    transactionTables_.clear();
}

void Engine::RollbackTransaction() {
    if (!InTransaction()) return;
    connection_->Rollback();
    for (int n : transactionTables_) {
        if (IsOpen(n)) Get(n).RolledBack();
    }
    transactionTables_.clear();
}

void Engine::Idle() {
    if (connection_->IsOpen()) connection_->EndRead();
}

// ---------------------------------------------------------------------------------------
// The table operations

void Engine::CreateIndex(int tableNumber, std::string_view indexName, bool /*unique*/,
                         const std::vector<std::string>& columns) {
    ForWriting(tableNumber).CreateIndex(indexName, columns);
}
void Engine::DeleteIndex(int tableNumber, std::string_view indexName) {
    ForWriting(tableNumber).DeleteIndex(indexName);
}
void Engine::SetIndex(int tableNumber, std::string_view indexName) {
    Use(tableNumber).SetIndex(indexName);
}
std::string Engine::CurrentIndex(int tableNumber) const { return Use(tableNumber).CurrentIndex(); }
bool Engine::HasIndex(int tableNumber, std::string_view indexName) const {
    return Use(tableNumber).HasIndex(indexName);
}

void Engine::MoveFirst(int tableNumber) { Use(tableNumber).MoveFirst(); }
void Engine::MoveLast(int tableNumber) { Use(tableNumber).MoveLast(); }
void Engine::MoveNext(int tableNumber) { Use(tableNumber).MoveNext(); }
void Engine::MovePrevious(int tableNumber) { Use(tableNumber).MovePrevious(); }
bool Engine::AtStart(int tableNumber) const { return Use(tableNumber).AtStart(); }
bool Engine::AtEnd(int tableNumber) const { return Use(tableNumber).AtEnd(); }

void Engine::SeekEqual(int tableNumber, const std::vector<std::string>& keys) {
    Use(tableNumber).Seek(true, keys);
}
void Engine::SeekGreaterOrEqual(int tableNumber, const std::vector<std::string>& keys) {
    Use(tableNumber).Seek(false, keys);
}

void Engine::Retrieve(int tableNumber, Record& buffer) { Use(tableNumber).Retrieve(buffer); }
void Engine::Insert(int tableNumber, const Record& buffer) {
    ForWriting(tableNumber).Insert(buffer);
}
void Engine::InsertMany(int tableNumber, std::span<const Record* const> buffers) {
    ForWriting(tableNumber).InsertMany(buffers);
}
void Engine::Update(int tableNumber, const Record& buffer) {
    ForWriting(tableNumber).Update(buffer);
}
void Engine::Delete(int tableNumber) { ForWriting(tableNumber).Delete(); }
std::int32_t Engine::RecordCount(int tableNumber) const { return Use(tableNumber).RecordCount(); }
std::int64_t Engine::Bookmark(int tableNumber) const { return Use(tableNumber).Bookmark(); }
void Engine::MoveToBookmark(int tableNumber, std::int64_t bookmark) {
    Use(tableNumber).MoveToBookmark(bookmark);
}

// ---------------------------------------------------------------------------------------
// A new file, created whole

void CreateTableFile(const std::filesystem::path& file, const SystemTable& table) {
    const std::string where = base::SafeText(file.string());
    try {
        base::RemoveStaleTemporaries(file);
        base::AtomicFile temporary(file);
        {
            // The temporary file needs no journal on disk: it is discarded unless complete.
            Connection connection;
            connection.Open(temporary.TemporaryPath(), where);
            connection.Exec("PRAGMA main.journal_mode=MEMORY", where, "creating the file");
            WriteScope write(connection, Connection::Mode::Transaction, where, "creating the file");
            const int rc = fileformat::WriteNewTable(connection.Handle(), "main", table.name,
                                                     table.layout, table.indexes);
            if (rc != SQLITE_OK) connection.Fail(rc, where, "creating the file");
            write.Commit(where, "creating the file");
        }
        temporary.Commit();
    } catch (const base::FileError& e) {
        throw EngineError(base::SafeText(e.what()), ErrorKind::CannotWrite);
    }
}

}  // namespace zipdb
