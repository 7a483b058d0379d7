/*
 * Answers small menu commands: reporting row counts and file locations, changing the user field's
 * caption, rebuilding the zip code indexes and ending the program. The commands share the
 * LookupProgram passed to them, asking and reporting through p.app, working on the tables through
 * p.engine and showing results in p.frmMain. Reindex and Quit ask first and change nothing unless
 * the answer is Yes.
 */
#include "lookup/Utilities.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/DosName.h"
#include "lookup/CaptionFile.h"
#include "lookup/CurrentRecord.h"
#include "zipdb/SqliteVersion.h"

namespace lookup {

namespace {

// What txtCity shows while each index of QRXInfo is rebuilt, by index name.
struct ReindexText {
    std::string_view index;
    std::string_view progress;
};
constexpr ReindexText reindexTexts[] = {
    {"ZIP", "Reindexing Zip Codes"},   {"STATE", "Reindexing States"},
    {"Place", "Reindexing Places"},    {"City", "Reindexing Cities"},
    {"County", "Reindexing Counties"}, {"AreaCode", "Reindexing Area Codes"},
};

// The match is exact, letter case included. An index without an entry in reindexTexts shows its
// own name, so a new index still gets a progress text.
std::string_view ProgressOf(std::string_view index) {
    for (const ReindexText& t : reindexTexts)
        if (t.index == index) return t.progress;
    return index;
}

// A long command's progress: the text in txtCity, drawn at once.
void ShowProgress(LookupProgram& p, std::string_view text) {
    p.frmMain.txtCity.SetText(text);
    p.app.Refresh();
}

// Where a database file is, as a full path; the name as given when it cannot be told.
std::string FullPath(std::string_view dosPath) {
    std::error_code error;
    // With the error code argument a path that cannot be resolved does not throw, so the message
    // box still appears with the short name. A relative path is resolved against the current
    // directory.
    std::filesystem::path path = std::filesystem::absolute(base::PathFor(dosPath), error);
    return error ? std::string(dosPath) : path.string();
}

}  // namespace

std::string FormatCount(std::int64_t count) {
    const bool negative = count < 0;
    // The sign is removed in unsigned arithmetic because the smallest int64 has no positive
    // counterpart and negating it as signed would overflow.
    const auto magnitude = static_cast<std::uint64_t>(count);
    const std::string digits = std::to_string(negative ? 0 - magnitude : magnitude);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, this one included, are a multiple of
        // three: in "71234" that is at i = 2, giving "71,234". The test i > 0 keeps "123" from
        // becoming ",123".
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return negative ? "-" + text : text;
}

void RecordCount(LookupProgram& p) {
    const std::string text = FormatCount(p.engine.RecordCount(QRXInfo)) + " zipcode records" +
                             p.CrLf + FormatCount(p.engine.RecordCount(TAXinfo)) +
                             " additional data records" + p.CrLf +
                             FormatCount(p.engine.RecordCount(MEMO)) + " memo records";
    p.app.MessageBox(text, screen::MbOk, "Database Record Count");
}

void ProgramVersion(LookupProgram& p) {
    const std::string lines[] = {
        "qrx, the zip code lookup program, version " QRX_VERSION,
        "running on SQLite " + zipdb::SqliteVersion(),
        "",
        "Zip codes: " + FullPath(p.zipDatabasePath),
        "User field and notes: " + FullPath("TAX.DBZ"),
        "Memos: " + FullPath("MEMO.DBZ"),
        "User field caption: " + FullPath("QRX.LBL"),
    };
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : p.CrLf) + line;
    p.app.MessageBox(text, screen::MbOk, "Program Version");
}

void EditUserFieldName(LookupProgram& p) {
    const std::string current = ReadCaptionFile().value_or(std::string());
    const std::string answer = p.app.InputBox(
        "What caption should be used for the user" + p.CrLf + "defined label? ", "Label", current);
    if (answer.empty()) return;
    // The file is written before the label and UserLabel change, so an exception here leaves both
    // with the old caption.
    WriteCaptionFile(answer);
    p.frmMain.lblSalesTax.SetCaption(answer);
    p.UserLabel = answer;
}

void Reindex(LookupProgram& p) {
    if (p.app.MessageBox("Reindexing will likely take at least 10 minutes," + p.CrLf +
                             "if not longer.  Proceed?",
                         screen::MbYesNo, "") != screen::IdYes)
        return;
    ClearForm(p);
    try {
        // All six or none: a failure, a crash or a kill midway leaves the old indexes.
        zipdb::Transaction transaction(p.engine, {QRXInfo});
        for (const zipdb::IndexDef& index : zipdb::QRXInfoIndexes()) {
            ShowProgress(p, ProgressOf(index.name));
            // The old index goes first because the new one takes the same name.
            p.engine.DeleteIndex(QRXInfo, index.name);
            p.engine.CreateIndex(QRXInfo, index.name, false, index.columns);
        }
        ShowProgress(p, "Flushing Buffers");
        transaction.Commit();
    } catch (...) {
        ClearForm(p);  // no progress text is left standing as if it were data
        throw;
    }
    // By now the transaction object is gone and the new indexes are committed. An exception from
    // here on no longer brings the old ones back.
    p.engine.CloseTable(QRXInfo);
    p.engine.OpenTable(base::PathFor(p.zipDatabasePath), "QRXInfo", QRXInfo, zipdb::QRXInfoLayout(),
                       zipdb::OpenMode::MustExist);
    ClearForm(p);
    p.app.MessageBox("Reindex completed", screen::MbOk, "");
}

void Quit(LookupProgram& p) {
    if (p.app.MessageBox("        Quit?     ", screen::MbYesNo, "") == screen::IdYes) {
        p.engine.CloseAll();
        p.app.Quit();
    }
}

}  // namespace lookup
