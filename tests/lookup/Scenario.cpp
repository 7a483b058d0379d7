/*
 * Answers dialogs from a script while a command runs, and gives tests the means to prepare and
 * inspect the data files around it. Answering and Choosing pack their replies into one shared
 * state, and Run queues a watcher before starting the command. The watcher records a dialog,
 * replies to it and queues itself again until no dialog is open. StoredRows reads the tables back
 * as text through an engine of its own, so results can be compared and printed.
 */
#include "tests/lookup/Scenario.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>
#include <ostream>

#include "base/DosName.h"
#include "zipdb/tables.h"

namespace lookuptest {

namespace {

// Shared by the queued actions, each holding a shared_ptr to it. The Program is held by reference
// and must outlive them.
struct Answers {
    Program& qrx;
    std::vector<std::string> typed;
    std::function<void(const Said&)> whileShown;
    std::vector<int> choices;  // keys answering the message boxes
    // Positions in typed and choices, advanced separately: an input box uses up no choice, and a
    // message box no typed text.
    std::size_t next = 0, nextChoice = 0;
    std::vector<Said> said;
};

// Waits in the script for the next dialog: records it, answers it and waits for the next.
void AnswerNext(const std::shared_ptr<Answers>& a) {
    a->qrx.View().PushAction([a] {
        const screen::Form* form = a->qrx.App().ActiveForm();
        if (form == nullptr || form == &a->qrx.F().form) return;  // no dialog open
        Said s{form->Name(), form->caption, ""};
        // Labels are read by number, not in control order: lblLine0 and lblLine1 become two lines
        // joined by CR LF. The first missing number ends the text.
        for (int i = 0;; ++i) {
            const std::string name = "lblLine" + std::to_string(i);
            bool found = false;
            for (const auto& c : form->Controls()) {
                if (c->Name() != name) continue;
                s.text += (i ? "\r\n" : "") + c->Caption();
                found = true;
            }
            if (!found) break;
        }
        a->said.push_back(s);
        // Runs before any reply is queued for this dialog, so the callback can look at it
        // unanswered.
        if (a->whileShown) a->whileShown(s);
        if (s.kind == "InputBox" && a->next < a->typed.size()) {
            a->qrx.View().TypeText(a->typed[a->next++]);
        }
        // A choice is the whole answer, with no Enter after it. Input boxes, and message boxes
        // once the choices have run out, get Enter.
        if (s.kind == "MessageBox" && a->nextChoice < a->choices.size()) {
            a->qrx.View().PressKey(a->choices[a->nextChoice++]);
        } else {
            a->qrx.View().PressKey(screen::key::Enter);
        }
        // Queued after the reply's keys, so the next look comes once they have been pushed.
        AnswerNext(a);
    });
}

// The watcher has to be in the script before the command starts, since it answers the dialogs that
// the command opens.
std::vector<Said> Run(const std::shared_ptr<Answers>& a, const std::function<void()>& command) {
    AnswerNext(a);
    command();
    // The watch for a further dialog is still waiting: let it go by.
    if (a->qrx.View().Pending() > 0) a->qrx.Continue();
    return a->said;
}

// Joins the fields with a bar. Empty fields keep their place: "A", "" and "B" give "A||B".
std::string Trimmed(const zipdb::Record& r) {
    std::string out;
    for (std::size_t i = 0; i < r.GetLayout().ColumnCount(); ++i) {
        out += (i ? "|" : "") + TrimRight(r.Field(i));
    }
    return out;
}

std::vector<std::string> Rows(zipdb::Engine& engine, int table, zipdb::Record buffer) {
    std::vector<std::string> rows;
    for (engine.MoveFirst(table); !engine.AtEnd(table); engine.MoveNext(table)) {
        engine.Retrieve(table, buffer);
        rows.push_back(Trimmed(buffer));
    }
    return rows;
}

std::ostream& operator<<(std::ostream& os, const std::vector<std::string>& rows) {
    for (const auto& r : rows) os << "\n    " << r;
    return os;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Said& s) {
    return os << s.kind << " '" << s.title << "': '" << s.text << "'";
}

std::vector<Said> Answering(Program& qrx, std::vector<std::string> typed,
                            const std::function<void()>& command,
                            const std::function<void(const Said&)>& whileShown) {
    auto a = std::make_shared<Answers>(Answers{qrx, std::move(typed), whileShown, {}, 0, 0, {}});
    return Run(a, command);
}

std::vector<Said> Choosing(Program& qrx, std::vector<int> choices,
                           const std::function<void()>& command, std::vector<std::string> typed) {
    // The null callback becomes an empty std::function, which the watcher tests before calling.
    auto a = std::make_shared<Answers>(
        Answers{qrx, std::move(typed), nullptr, std::move(choices), 0, 0, {}});
    return Run(a, command);
}

std::vector<std::string> Messages(const std::vector<Said>& said) {
    std::vector<std::string> texts;
    for (const Said& s : said) {
        if (s.kind == "MessageBox") texts.push_back(s.text);
    }
    return texts;
}

// The numbers 1, 2 and 4 are the handles given to OpenTable, and Rows must be passed the same
// ones.
Stored StoredRows() {
    zipdb::Engine engine;
    engine.OpenTable(base::PathFor("QRX.DBZ"), "QRXInfo", 1, zipdb::QRXInfoLayout());
    engine.OpenTable(base::PathFor("TAX.DBZ"), "TAXinfo", 2, zipdb::TAXinfoLayout());
    engine.OpenTable(base::PathFor("MEMO.DBZ"), "MEMO", 4, zipdb::MEMOLayout());
    return {Rows(engine, 1, zipdb::ZipRecord()), Rows(engine, 2, zipdb::ExtraRecord()),
            Rows(engine, 4, zipdb::MemoRecord())};
}

std::ostream& operator<<(std::ostream& os, const Stored& s) {
    return os << "\n  QRXInfo:" << s.zips << "\n  TAXinfo:" << s.extras << "\n  MEMO:" << s.memos;
}

ReadOnlyFile::ReadOnlyFile(std::filesystem::path path) : path_(std::move(path)) {
    namespace fs = std::filesystem;
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Root may write regardless of permission bits, so the immutable flag is needed to make writes
    // fail. immutable_ records whether it was set and must be cleared later.
    if (geteuid() == 0) possible_ = immutable_ = SetImmutable(true);
}

ReadOnlyFile::~ReadOnlyFile() {
    // The flag has to go first, because Linux refuses to change the permissions of an immutable
    // file.
    if (immutable_) SetImmutable(false);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

bool ReadOnlyFile::SetImmutable(bool on) const {
    const int fd = open(path_.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Changes just the one bit in the flags read above, keeping the file's other attributes.
        // If they can't be read, nothing is written and the result is false.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

void AddExtraWithHolds(std::string_view zipCode, std::string_view taxNum, std::string_view notes,
                       std::string_view hold1, std::string_view hold2) {
    AddExtra("TAX.DBZ", zipCode, taxNum, notes);
    zipdb::Engine engine;
    engine.OpenTable(base::PathFor("TAX.DBZ"), "TAXinfo", 2, zipdb::TAXinfoLayout());
    engine.MoveLast(2);  // insertion order: the row just added
    zipdb::ExtraRecord r;
    // Loads the whole row first, so that Update writes back the other fields as AddExtra stored
    // them.
    engine.Retrieve(2, r);
    r.SetHold1(hold1);
    r.SetHold2(hold2);
    engine.Update(2, r);
}

}  // namespace lookuptest
