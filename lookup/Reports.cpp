#include "lookup/Reports.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/Trim.h"
#include "lookup/CurrentRecord.h"
#include "lookup/Navigation.h"
#include "lookup/Near.h"
#include "lookup/SearchText.h"
#include "lookup/print/Listings.h"
#include "lookup/print/PrintError.h"
#include "lookup/print/PrintJob.h"
#include "lookup/print/RegistrationForm.h"
#include "lookup/print/SingleEntry.h"
#include "lookup/print/TextLines.h"
#include "zipdb/TextCompare.h"

namespace lookup {

namespace {

// "Printing" in txtStatus while the object lives: emptied when the listing ends, also when a
// failure ends it early.
class PrintingStatus {
public:
    explicit PrintingStatus(LookupProgram& p) : status_(p.frmMain.txtStatus) {
        status_.SetText("Printing");
    }
    ~PrintingStatus() { status_.SetText(""); }
    PrintingStatus(const PrintingStatus&) = delete;
    PrintingStatus& operator=(const PrintingStatus&) = delete;

private:
    screen::Control& status_;
};

// The print job of one report. Escape or Ctrl+C while it prints asks "Stop printing?"; Yes
// stops the job (a printer command is killed, so no half report is queued) and the report
// ends without a word. While the job waits for the printer the tables are let go, so that
// other programs can write them meanwhile; the next record read takes them again.
//
// The window follows the listing: each record the listing reaches (Reached) is the one the
// window shows. Showing a record costs more than printing it (its additional data is read, the
// boxes are filled, the row shown is remembered), so a record is shown only when a paint is due,
// and the paint follows; the user may stop the listing there. Otherwise the record is only
// noted, and the last one noted is shown when the listing ends, however it ends, and before
// every wait for the printer.
//
// The printer can fill up within a refresh interval: when a wait begins, and after the
// question is answered No, the window is painted at once, so that it never shows the prompt
// just answered (or the question) for as long as the printer takes nothing.
class ReportJob {
public:
    explicit ReportJob(LookupProgram& p) : p_(p), job_(print::PrinterDestination()) {
        job_.WhileWaiting([this] {
            ShowPending();
            p_.engine.Idle();
            if (!painted_) p_.app.RefreshNow();
            painted_ = true;
            return StopWanted();
        });
    }
    // A listing that failed still shows the last record it reached; a failure to show it
    // gives way to the one already on its way.
    ~ReportJob() {
        try {
            ShowPending();
        } catch (...) {
        }
    }
    ReportJob(const ReportJob&) = delete;
    ReportJob& operator=(const ReportJob&) = delete;

    print::PrintJob& Printer() { return job_; }
    // The record in ZipRecord, which the table stands on, is the one the listing is at.
    // `extraRead`: ExtraRecord already holds its TAXinfo row. May throw PrintStopped.
    void Reached(bool extraRead) {
        pending_ = Pending{p_.engine.Bookmark(QRXInfo), extraRead};
        if (!p_.app.RefreshDue()) return;
        ShowPending();
        p_.app.Refresh();
        StopIfWanted();
    }
    // Shows the record last reached, unless it is shown: ZipRecord must still hold it.
    void ShowPending() {
        if (!pending_) return;
        const Pending row = *pending_;
        pending_.reset();
        if (!row.extraRead) LoadExtraRow(p_);
        ShowRecord(p_);
        MemoDue(p_, p_.ZipRecord.ZipCode());
        p_.shownRow.Show({row.bookmark, p_.ZipRecord.ZipCode(), p_.ZipRecord});
        painted_ = false;  // a record was shown, perhaps without a paint
    }
    // Between two records: stops the job when the user asks to (throws PrintStopped).
    void StopIfWanted() {
        if (StopWanted()) job_.Stop();
    }

private:
    struct Pending {
        std::int64_t bookmark;
        bool extraRead;
    };

    bool StopWanted() {
        if (!p_.app.StopRequested()) return false;
        painted_ = false;  // the question's box is left on the screen
        return p_.app.MessageBox("Stop printing?", screen::MbYesNo, "") == screen::IdYes;
    }

    LookupProgram& p_;
    print::PrintJob job_;
    std::optional<Pending> pending_;  // reached and not yet shown
    bool painted_ = false;  // the window has been painted since the last change the job made
};

// Runs `body` with the report's job, then ends the job; a report the user stopped just ends.
template <typename Body>
void PrintReport(LookupProgram& p, Body body) {
    ReportJob job(p);
    try {
        body(job);
        job.ShowPending();
        job.Printer().Finish();
    } catch (const print::PrintStopped&) {
    }
}

// The walk of the State-County and State-City Tables from where the seek left the table:
// while the record read is of the subject, its TAXinfo row is read, the listing reaches it
// and prints it. The record after the subject is read into ZipRecord only once the last
// one of the subject is shown: the window shows that one, the table stands on the next.
template <typename Listing, typename OfSubject>
void PrintSubject(LookupProgram& p, ReportJob& job, Listing& listing, OfSubject ofSubject) {
    zipdb::ZipRecord next;
    bool past = false;  // `next` holds the record after the subject
    while (!p.engine.AtEnd(QRXInfo)) {
        p.engine.Retrieve(QRXInfo, next);
        if (!ofSubject(next)) {
            past = true;
            break;
        }
        std::swap(p.ZipRecord, next);
        LoadExtraRow(p);
        job.Reached(true);
        listing.PrintRecord(p.ZipRecord, p.ExtraRecord);
        p.engine.MoveNext(QRXInfo);
    }
    job.ShowPending();
    if (past) std::swap(p.ZipRecord, next);
}

// "County, State" or "City, State": cut at the first comma, each part normalised. Without a
// comma the first value is empty and the second is the whole answer as typed.
CommaParts Subject(const std::string& answer) {
    if (auto parts = SplitAtComma(answer)) return *parts;
    return {"", answer};
}

}  // namespace

void AreaCodeTableReport(LookupProgram& p) {
    const std::string code =
        p.app.InputBox("Table Report For Which Area Code? (ENTER Alone Aborts)", "", "");
    if (code.empty()) return;
    SelectIndexUnlessCurrent(p, "AreaCode");
    p.engine.SeekGreaterOrEqual(QRXInfo, {code});
    // Past the end no record carries the code, whatever ZipRecord still holds.
    const bool found = !p.engine.AtEnd(QRXInfo);
    if (found) p.engine.Retrieve(QRXInfo, p.ZipRecord);
    if (!found || !zipdb::TextEqual(p.ZipRecord.AreaCode(), code)) {
        p.app.MessageBox(code + " not located", screen::MbOk, "");
        return;
    }
    LoadCompanions(p);  // shows the record, as each next one is shown as it is reached
    PrintReport(p, [&](ReportJob& job) {
        print::AreaCodeTable table(job.Printer(), code, print::Today());
        table.PrintHeader();
        // As in PrintSubject, the record after the code's is read into ZipRecord only once
        // the code's last one is shown.
        zipdb::ZipRecord next;
        bool past = false;
        for (;;) {
            job.Reached(false);
            table.PrintRecord(p.ZipRecord);
            p.engine.MoveNext(QRXInfo);
            if (p.engine.AtEnd(QRXInfo)) break;
            p.engine.Retrieve(QRXInfo, next);
            if (!zipdb::TextEqual(next.AreaCode(), code)) {
                past = true;
                break;
            }
            std::swap(p.ZipRecord, next);
        }
        job.ShowPending();
        if (past) std::swap(p.ZipRecord, next);
        table.PrintEnd();
    });
}

void StateCountyTableReport(LookupProgram& p) {
    const std::string answer = p.app.InputBox(
        "Enter your search for your report as County, State" + p.CrLf + "For example:  Berrien, MI",
        "Table Report", "");
    if (answer.empty()) return;
    const CommaParts subject = Subject(answer);
    const std::string &county = subject.first, &state = subject.second;
    PrintingStatus printing(p);
    SelectIndexUnlessCurrent(p, "County");
    p.engine.SeekGreaterOrEqual(QRXInfo, {county, state});
    PrintReport(p, [&](ReportJob& job) {
        print::StateCountyTable table(job.Printer(), county, state);
        table.PrintHeader();
        PrintSubject(p, job, table, [&](const zipdb::ZipRecord& zip) {
            return zipdb::TextEqual(zip.County(), county) && zipdb::TextEqual(zip.State(), state);
        });
        table.PrintEnd();
    });
}

void StateTableReport(LookupProgram& p) {
    const std::string answer =
        p.app.InputBox("State Table for:  (Use the proper abbreviation)", "", "");
    if (answer.empty()) return;
    const std::string state = Normalised(answer);
    PrintingStatus printing(p);
    SelectIndexUnlessCurrent(p, "State");
    p.engine.SeekGreaterOrEqual(QRXInfo, {state});
    PrintReport(p, [&](ReportJob& job) {
        print::StateTable table(job.Printer(), state);
        table.PrintHeader();
        while (!p.engine.AtEnd(QRXInfo)) {
            p.engine.Retrieve(QRXInfo, p.ZipRecord);
            LoadExtraRow(p);
            job.Reached(true);  // also the first record after the state's
            if (!zipdb::TextEqual(p.ZipRecord.State(), state)) break;
            table.PrintRecord(p.ZipRecord, p.ExtraRecord);
            p.engine.MoveNext(QRXInfo);
        }
        table.PrintEnd();
    });
}

void StateCityTableReport(LookupProgram& p) {
    const std::string answer = p.app.InputBox("Enter your search for your report as City, State" +
                                                  p.CrLf + "For example:  Saint Joseph, MI",
                                              "Table Report", "");
    if (answer.empty()) return;
    const CommaParts subject = Subject(answer);
    const std::string &city = subject.first, &state = subject.second;
    PrintingStatus printing(p);
    SelectIndexUnlessCurrent(p, "State");
    p.engine.SeekEqual(QRXInfo, {state, city});
    // The subject line's county is that of the city's first record; blank when the state
    // has no such city (ZipRecord then still holds an unrelated record).
    std::string county;
    if (!p.engine.AtEnd(QRXInfo)) {
        p.engine.Retrieve(QRXInfo, p.ZipRecord);
        county = p.ZipRecord.County();
    }
    PrintReport(p, [&](ReportJob& job) {
        print::StateCityTable table(job.Printer(), city, county, state);
        table.PrintHeader();
        // The city ends the range; the state is not tested.
        PrintSubject(p, job, table, [&](const zipdb::ZipRecord& zip) {
            return zipdb::TextEqual(zip.City(), city);
        });
        table.PrintEnd();
    });
}

void NearbyTableReport(LookupProgram& p) {
    const std::optional<NearAnswer> answer = AskNear(p, "Nearby Table");
    if (!answer) return;
    PrintingStatus printing(p);
    PrintReport(p, [&](ReportJob& job) {
        print::NearbyTable table(
            job.Printer(), NearSubject(*answer),
            answer->question.unit == zipdb::DistanceUnit::Miles ? "Miles" : "Km",
            base::TrimBlanks(p.UserLabel));
        table.PrintHeader();
        answer->result.list->OrderAll();
        for (std::size_t row = 0; row < answer->result.list->Size(); ++row) {
            table.PrintRow(NearRowOf(p, *answer, row));
            job.StopIfWanted();
        }
        table.PrintEnd();
    });
}

void SingleEntryReport(LookupProgram& p) {
    const ShownRow::Row* row = p.shownRow.LastShown();
    if (row == nullptr) {
        p.app.MessageBox("There is no record to print.", screen::MbOk, "");
        return;
    }
    // The companion rows of the shown record's own zip code, read into buffers of their own:
    // ExtraRecord and MemoRecord may belong to another record by now.
    zipdb::ExtraRecord extra;
    zipdb::MemoRecord memo;
    p.engine.SeekEqual(TAXinfo, {row->zipCode});
    if (!p.engine.AtEnd(TAXinfo)) p.engine.Retrieve(TAXinfo, extra);
    p.engine.SeekEqual(MEMO, {row->zipCode});
    if (!p.engine.AtEnd(MEMO)) p.engine.Retrieve(MEMO, memo);
    PrintReport(p, [&](ReportJob& job) {
        print::PrintSingleEntry(job.Printer(), p.frmMain.lblSalesTax.Caption(), row->record, extra,
                                memo);
    });
}

void PrintRegistrationForm(LookupProgram& p) {
    const auto file = print::FindRegistrationForm(p.installedData);
    if (!file) {
        p.app.MessageBox("Could not locate the REGISTER.DOC file.", screen::MbOk, "");
        return;
    }
    PrintReport(p, [&](ReportJob& job) { print::PrintRegistrationForm(job.Printer(), *file); });
}

}  // namespace lookup
