#pragma once
// Helpers of the editing and search scenarios: the dialogs a command opens, answered from a
// list, and the rows the three files hold.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/lookup/Fixture.h"

namespace lookuptest {

// A dialog as the program showed it.
struct Said {
    std::string kind;   // "InputBox" or "MessageBox"
    std::string title;  // empty when none
    std::string text;   // its lines joined by CR LF
    bool operator==(const Said&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Said& s);

// Runs `command` (a menu item's Click, say) answering each input box with the next text of
// `typed` and Enter, and each message box with Enter. Returns the dialogs in the order they
// were shown. `whileShown` runs while each dialog waits, before it is answered.
std::vector<Said> Answering(Program& qrx, std::vector<std::string> typed,
                            const std::function<void()>& command,
                            const std::function<void(const Said&)>& whileShown = nullptr);
// As Answering, but each message box is answered with the next key of `choices` ('Y', 'N',
// 'C': the access keys of Yes, No and Cancel), with Enter once they are used up.
std::vector<Said> Choosing(Program& qrx, std::vector<int> choices,
                           const std::function<void()>& command,
                           std::vector<std::string> typed = {});
// The texts of the message boxes among `said`.
std::vector<std::string> Messages(const std::vector<Said>& said);

// Every row of the three files, in insertion order, fields trimmed and joined by '|':
// QRXInfo "zip|state|place|city|county|area code", TAXinfo "zip|user field|notes|hold1|
// hold2", MEMO "zip|memo". Read through an engine of their own, closed before returning.
struct Stored {
    std::vector<std::string> zips, extras, memos;
    bool operator==(const Stored&) const = default;
};
Stored StoredRows();
std::ostream& operator<<(std::ostream& os, const Stored& s);

// Makes a file read-only while it lives, also for root, whom file modes do not stop (the
// file is then made immutable). Possible() is false where the file system cannot.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::filesystem::path path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    bool Possible() const { return possible_; }

private:
    bool SetImmutable(bool on) const;
    std::filesystem::path path_;
    bool possible_ = true;
    bool immutable_ = false;
};

// A TAXinfo row with its spare fields (AddExtra leaves them blank).
void AddExtraWithHolds(std::string_view zipCode, std::string_view taxNum, std::string_view notes,
                       std::string_view hold1, std::string_view hold2);

}  // namespace lookuptest
