#pragma once
// Which stored QRXInfo row the window last showed, and whether it shows it now. The program
// keeps this itself: the table position cannot tell (a move off an end or a search leaves
// the table elsewhere), nor can the status box.
//
//   no row         nothing stored has been shown yet (an empty table at start-up), or the
//                  row last shown was deleted
//   shown          the data boxes show the row: after start-up, a move or a search read it
//   kept, hidden   Clear Form, "EOF" or "BOF" emptied the boxes; the row is still the one
//                  last shown
//
// Update and Delete act on the row the window shows (never on the table position); the memo
// window and the single-entry report use the row last shown, shown now or not.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "zipdb/Record.h"

namespace lookup {

class ShownRow {
public:
    struct Row {
        std::int64_t bookmark;  // the engine's Bookmark of the row
        std::string zipCode;    // its zip code as stored, at the column's full width
        // Its fields as the window showed them: the buffers may hold another record since
        // (after a listing, a search that found nothing), so what prints or acts on "the
        // record shown" takes them from here.
        zipdb::ZipRecord record;
    };

    // The window now shows the stored row `row`.
    void Show(Row row) {
        row_ = std::move(row);
        shown_ = true;
    }
    // The boxes were emptied: the row stays the one last shown.
    void Hide() { shown_ = false; }
    // The row last shown no longer exists.
    void Forget() {
        row_.reset();
        shown_ = false;
    }

    // The row the window shows now; null when it shows no stored row.
    const Row* Showing() const { return shown_ ? &*row_ : nullptr; }
    // The row last shown, now or before; null when there is none.
    const Row* LastShown() const { return row_ ? &*row_ : nullptr; }

private:
    std::optional<Row> row_;
    bool shown_ = false;  // only ever true with a row_
};

}  // namespace lookup
