/*
 * Builds frmMain on a headless view and checks what a newly shown window draws and holds, from
 * frames and colours to tab order and menus. The fixture shows the form once without any input, so
 * each test starts from a finished paint and only reads from it. Screen checks add a control's own
 * row and column to the corner of the window's inside; the others read the controls and menu items
 * directly. No database is opened, so the boxes hold just their initial texts.
 */
#include "lookup/forms/FrmMain.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "lookup/screen/HeadlessView.h"

namespace forms {
namespace {

using screen::Application;
using screen::ControlKind;
using screen::CtrlMask;
using screen::HeadlessView;
using screen::ShiftMask;
namespace key = screen::key;

struct FrmMainTest : ::testing::Test {
    // The order of these members matters, as they are initialised in the order declared: app needs
    // view, and the form is built on app.
    HeadlessView view;
    Application app{view};
    FrmMain w = BuildFrmMain(app);
    FrmMainTest() { app.Run(w.form); }  // no input: shows the window, renders once, ends
};

// The inside of frmMain starts at screen row 3, column 8.
constexpr int Top = 3, Left = 8;

TEST_F(FrmMainTest, EveryLabelStandsAtItsCell) {
    struct Cell {
        const char* label;
        int row, column;
        const char* text;  // all 12 cells of the label
    } const cells[] = {
        {"lblCity", 1, 0, "City:       "},      {"lblCounty1", 3, 0, "City/Place: "},
        {"lblState", 5, 0, "State:      "},     {"lblZip", 7, 0, "Zip Code:   "},
        {"lblAreaCode", 7, 28, "Area Code:  "}, {"lblCounty", 10, 0, "County:     "},
        {"lblSalesTax", 12, 0, "User:       "}, {"lblNotes", 14, 0, "Notes:      "},
        {"lblIndex", 3, 52, "            "},
    };
    for (const Cell& c : cells) {
        EXPECT_EQ(view.TextAt(Top + c.row, Left + c.column, 12), c.text) << c.label;
        // The caption is the drawn text without its trailing blanks. For lblIndex, which is all
        // blanks, find_last_not_of gives npos, npos + 1 wraps to 0, and the expected caption is
        // the empty string.
        EXPECT_EQ(w.form[c.label].Caption(),
                  std::string(c.text).substr(0, std::string(c.text).find_last_not_of(' ') + 1))
            << c.label;
    }
    // lblIndex: dark grey with light grey text, its twelve cells and no more.
    for (int i = -1; i <= 12; ++i) {
        // The loop looks one cell beyond each end: columns 60 to 71 are the label, while 59 and 72
        // must have the window's own colour.
        bool inside = i >= 0 && i < 12;
        EXPECT_EQ(view.BackColorAt(Top + 3, Left + 52 + i), inside ? 8 : 7) << i;
        if (inside) {
            EXPECT_EQ(view.ForeColorAt(Top + 3, Left + 52 + i), 7);
        }
    }
    // An ordinary label has no background of its own: black text on the window's light grey.
    EXPECT_EQ(view.BackColorAt(Top + 1, Left), 7);
    EXPECT_EQ(view.ForeColorAt(Top + 1, Left), 0);
}

TEST_F(FrmMainTest, EveryTextBoxHasItsFrameAndTheSharedRowsJoin) {
    // The width counts both sides of the frame, so txtCity's 28 cells leave 26 for text. A box is
    // three rows high, with its text on the middle one.
    struct Box {
        const char* name;
        int row, column, width;
    } const boxes[] = {
        {"txtCity", 0, 15, 28},    {"txtCountyCode", 2, 15, 36}, {"txtState", 4, 15, 5},
        {"txtZipCode", 6, 15, 12}, {"txtAreaCode", 6, 40, 7},    {"txtCounty", 9, 15, 28},
        {"txtTax", 11, 15, 48},    {"txtNotes", 13, 15, 48},     {"txtStatus", 0, 52, 12},
    };
    // A frame character takes three bytes in UTF-8, so a cell is a string and is searched for as a
    // substring.
    auto isFrame = [](const std::string& cell) {
        return cell != " " && std::string("┌┐└┘├┤┬┴┼─│").find(cell) != std::string::npos;
    };
    for (const Box& b : boxes) {
        const int top = Top + b.row, left = Left + b.column, right = left + b.width - 1;
        // The side columns are checked on all three rows, corners included; the loop after it
        // covers the top and bottom edges between them.
        for (int r = top; r <= top + 2; ++r) {
            EXPECT_TRUE(isFrame(view.TextAt(r, left, 1))) << b.name << " row " << r;
            EXPECT_TRUE(isFrame(view.TextAt(r, right, 1))) << b.name << " row " << r;
        }
        for (int c = left + 1; c < right; ++c) {
            EXPECT_TRUE(isFrame(view.TextAt(top, c, 1))) << b.name;
            EXPECT_TRUE(isFrame(view.TextAt(top + 2, c, 1))) << b.name;
        }
    }
    // Where boxes share a row the lines meet: txtCity over txtCountyCode over txtState.
    EXPECT_EQ(view.TextAt(Top + 2, Left + 15, 1), "├");
    // Column 42 is txtCity's right side, 15 + 28 - 1, where it ends on the top edge of
    // txtCountyCode. That wider box has its own corner at 15 + 36 - 1 = 50, and txtState's right
    // side hangs from its bottom edge at 15 + 5 - 1 = 19.
    EXPECT_EQ(view.TextAt(Top + 2, Left + 42, 1), "┴");
    EXPECT_EQ(view.TextAt(Top + 2, Left + 50, 1), "┐");
    EXPECT_EQ(view.TextAt(Top + 4, Left + 19, 1), "┬");
    EXPECT_EQ(view.TextAt(Top + 0, Left + 15, 28), "┌──────────────────────────┐");
    // The initial texts: two spaces in the zip code box, the rest empty.
    EXPECT_EQ(w.txtZipCode.Text(), "  ");
    EXPECT_EQ(w.txtCity.Text(), "");
    EXPECT_EQ(w.lblIndex.Caption(), "");
}

TEST_F(FrmMainTest, TheWindowHasItsTitleMenuBarAndButtons) {
    // The frame runs from column 7 to 73, one cell outside the window's inside. The 23 cells of
    // the title leave 22 on each side, so it is centred.
    EXPECT_EQ(view.TextAt(1, 29, 23), " QRX Zip Code Database ");
    EXPECT_EQ(view.TextAt(1, 7, 1), "╔");
    EXPECT_EQ(view.TextAt(22, 73, 1), "╝");
    EXPECT_EQ(view.TextAt(2, 8, 52), "  Data  Index  Reports  Search  Utils  Info  Quit   ");
    struct Button {
        const char* caption;
        int column;
    } const buttons[] = {{"Memo", 1}, {"Clear", 15}, {"Previous", 31}, {"Next", 47}};
    // The middle row of a button is 3 + 17 = 20. Next, for example, covers columns 55 to 66, so 54
    // and 67 must be blank.
    for (const Button& b : buttons) {
        std::string middle = view.TextAt(Top + 17, Left + b.column, 12);
        EXPECT_NE(middle.find(b.caption), std::string::npos) << middle;
        // Rows 16 to 18, twelve columns: the frame's corners and blank cells either side.
        EXPECT_EQ(view.TextAt(Top + 16, Left + b.column, 1), "┌") << b.caption;
        EXPECT_EQ(view.TextAt(Top + 18, Left + b.column + 11, 1), "┘") << b.caption;
        EXPECT_EQ(view.TextAt(Top + 17, Left + b.column - 1, 1), " ") << b.caption;
        EXPECT_EQ(view.TextAt(Top + 17, Left + b.column + 12, 1), " ") << b.caption;
    }
    // The focus starts in txtCity, the first tab stop; the cursor stands in it.
    EXPECT_TRUE(w.txtCity.HasFocus());
    EXPECT_TRUE(view.Screen().cursorVisible);
    EXPECT_EQ(view.Screen().cursorRow, Top + 1);
    // txtCity's frame stands at column 8 + 15 = 23 and its text starts one cell further, at 24.
    EXPECT_EQ(view.Screen().cursorColumn, Left + 16);
}

TEST_F(FrmMainTest, ControlsHaveTheirTabOrderAndMenusTheirItems) {
    for (const auto& c : w.form.Controls()) {
        // Tab passes over the labels and txtStatus, although txtStatus is a text box and has a tab
        // index.
        bool stop = c->Kind() != ControlKind::Label && c->Name() != "txtStatus";
        EXPECT_EQ(c->tabStop, stop) << c->Name();
        EXPECT_EQ(c->height, c->Kind() == ControlKind::Label ? 1 : 3) << c->Name();
    }
    EXPECT_EQ(w.txtStatus.tabIndex, 19);
    EXPECT_EQ(w.lblIndex.tabIndex, 21);
    std::vector<std::string> data;
    for (const auto& item : w.mnuData.items) data.push_back(item->name);
    EXPECT_EQ(data, (std::vector<std::string>{"mnuAdd", "mnuBottom", "mnuClearForm", "mnuDelete",
                                              "mnuEdit", "mnuNext", "mnuPrevious",
                                              "mnuDataRecordCount", "mnuTop"}));
    ASSERT_EQ(w.mnuDelete.items.size(), 1u);
    // Compares addresses: the menu must hold the very object that the member refers to and not a
    // copy, or a change made through the member would not show in the menu.
    EXPECT_EQ(w.mnuDelete.items[0].get(), &w.mnuConfirmDelete);
    EXPECT_EQ(w.mnuConfirmDelete.caption, "Confirm Deletion");
    // The & marks the access key, and the text after the tab is the shortcut shown beside the
    // item. The keys that trigger a shortcut are held in separate fields, checked below.
    EXPECT_EQ(w.mnuAdd.caption, "&Add\tCtrl+A");
    EXPECT_EQ(w.mnuSearchPlaceName.shortcutKey, key::F1);
    EXPECT_EQ(w.mnuSearchPlaceName.shortcutShift, ShiftMask);
    EXPECT_EQ(w.mnuTop.shortcutKey, 'T');
    EXPECT_EQ(w.mnuTop.shortcutShift, CtrlMask);
    // Quit has no items: it is a command on the menu bar itself.
    EXPECT_TRUE(w.mnuQuit.items.empty());
    EXPECT_EQ(w.form.MenuBar().size(), 7u);
}

// Each menu's items stand in their order: a member line moved in FrmMain.h moves its item.
TEST_F(FrmMainTest, EveryMenuHoldsItsItemsInOrder) {
    struct Menu {
        const char* entry;
        std::vector<std::string> items;  // captions without access-key marks and shortcuts
    } const menus[] = {
        {"mnuData",
         {"Add", "Bottom", "Clear Form", "Delete", "Update", "Next", "Previous", "Record Count",
          "Top"}},
        {"mnuIndex", {"City", "State", "Zip"}},
        {"mnuReports",
         {"Single Entry", "State-City Table", "State-County Table", "State Table",
          "Area Code Table", "Nearby Table"}},
        {"mnuSearch",
         {"Quick Search", "State and City", "Zip Code", "State", "City", "State and County",
          "County", "Place Name", "Area Code", "Near Zip Code...", "Distance To..."}},
        {"mnuUtils", {"Edit User Field Name", "Reindex the Databases"}},
        {"mnuInfo", {"Program Version", "Print Registration Form"}},
        {"mnuQuit", {}},
    };
    // Stops the test here if the counts differ, because the loop uses one index for both lists.
    ASSERT_EQ(w.form.MenuBar().size(), std::size(menus));
    for (std::size_t i = 0; i < std::size(menus); ++i) {
        const screen::MenuItem& entry = *w.form.MenuBar()[i];
        EXPECT_EQ(entry.name, menus[i].entry);
        std::vector<std::string> captions;
        for (const auto& item : entry.items) {
            // "&Add\tCtrl+A" is cut to "&Add" here and becomes "Add" below. Without a tab, find
            // gives npos and substr keeps the whole caption.
            std::string text = item->caption.substr(0, item->caption.find('\t'));
            std::erase(text, '&');
            captions.push_back(text);
        }
        EXPECT_EQ(captions, menus[i].items) << menus[i].entry;
    }
}

}  // namespace
}  // namespace forms
