// The floor that qrx's start-up and navigation keys are measured against: the least a
// curses program must do to show a zip code record from QRX.DBZ. It opens the database with
// SQLite (the engine's text comparison registered, so that the City index serves the order),
// paints a form of 80 by 25 cells with the first record in City order, and on every Down or
// Page Down key steps one row further and paints the record's fields again. Any other key
// ends it. Run in the folder holding QRX.DBZ (bench/lookup/screen.py does, in a
// pseudo-terminal).

#include <curses.h>
#include <sqlite3.h>

#include <clocale>
#include <cstdio>
#include <string_view>

#include "zipdb/TextCompare.h"

namespace {

int Collate(void*, int aLength, const void* a, int bLength, const void* b) {
    return zipdb::CompareText(std::string_view(static_cast<const char*>(a), std::size_t(aLength)),
                              std::string_view(static_cast<const char*>(b), std::size_t(bLength)));
}

constexpr const char* kSelect =
    "SELECT ZipCode, City, State, County, Area, AreaCode FROM QRXInfo "
    "ORDER BY City COLLATE QRXTEXT, ZipCode COLLATE QRXTEXT, qrx_row";

struct Field {
    const char* label;
    int row, column, width;
};

constexpr Field kFields[] = {{"Zip Code:", 4, 18, 10}, {"City:", 6, 18, 30},
                             {"State:", 8, 18, 2},     {"County:", 10, 18, 30},
                             {"Place:", 12, 18, 30},   {"Area Code:", 14, 18, 3}};

void PaintForm() {
    bkgd(COLOR_PAIR(1));
    erase();
    box(stdscr, 0, 0);
    mvaddstr(1, 30, "Zip Code Reference");
    for (const Field& f : kFields) mvaddstr(f.row, 4, f.label);
    mvaddstr(23, 4, "Down: next record   any other key: quit");
}

void PaintRecord(sqlite3_stmt* s, bool onRow) {
    for (int i = 0; i < int(std::size(kFields)); ++i) {
        const Field& f = kFields[i];
        const char* text = onRow ? reinterpret_cast<const char*>(sqlite3_column_text(s, i)) : "";
        attron(COLOR_PAIR(2));
        mvprintw(f.row, f.column, "%-*.*s", f.width, f.width, text ? text : "");
        attroff(COLOR_PAIR(2));
    }
    refresh();
}

}  // namespace

int main() {
    std::setlocale(LC_ALL, "");
    sqlite3* db = nullptr;
    if (sqlite3_open_v2("QRX.DBZ", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "floor: cannot open QRX.DBZ\n");
        return 1;
    }
    sqlite3_create_collation(db, "QRXTEXT", SQLITE_UTF8, nullptr, Collate);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, kSelect, -1, &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    initscr();
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    start_color();
    init_pair(1, COLOR_WHITE, COLOR_BLUE);
    init_pair(2, COLOR_BLACK, COLOR_CYAN);
    PaintForm();
    bool onRow = sqlite3_step(s) == SQLITE_ROW;
    PaintRecord(s, onRow);
    for (int key = getch(); key == KEY_DOWN || key == KEY_NPAGE; key = getch()) {
        onRow = onRow && sqlite3_step(s) == SQLITE_ROW;
        PaintRecord(s, onRow);
    }
    endwin();
    sqlite3_finalize(s);
    sqlite3_close(db);
    return 0;
}
