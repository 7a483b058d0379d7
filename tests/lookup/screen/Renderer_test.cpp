/*
 * Drives one Renderer through a long series of changes to a window and checks after each that its
 * kept picture is still right. The fixture builds the form, the dialog and the list rows; the test
 * holds the changes as a table of named lambdas. Each round makes a change, lets the renderer
 * update its picture, has RenderScreen draw the same application into an empty Grid and compares
 * the two. The steps share the fixture's state and build on one another, so their order matters.
 */
#include "lookup/screen/Renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lookup/screen/HeadlessView.h"
#include "lookup/screen/ListBox.h"

namespace screen {
namespace {

// The count can be changed after the list has its rows: a later step sets it to 3 and hands the
// same object over again, with the current row at 9 by then.
struct NumberedRows : ListRows {
    std::size_t count = 30;
    std::size_t Count() const override { return count; }
    std::vector<std::string> Cells(std::size_t row) const override {
        return {"Row " + std::to_string(row)};
    }
};

// A window with framed text boxes sharing frame rows, labels beside them (one of wide
// characters), a button, a list below them and a menu bar, over the desktop.
struct RendererTest : ::testing::Test {
    // Members are built in the order they are declared: the application needs the view, the forms
    // need the application, and the controls are references to what their form made. Moving a line
    // above the one it uses would read an unbuilt member.
    HeadlessView view;
    Application app{view};
    Form& form = app.AddForm("frmMain", "Records", 1, 4, 22, 70);
    Control& lblZip = form.AddControl("lblZip", ControlKind::Label, 1, 1, 1, 12, 0);
    Control& txtZip = form.AddControl("txtZip", ControlKind::TextBox, 0, 14, 3, 12, 1);
    Control& lblCity = form.AddControl("lblCity", ControlKind::Label, 3, 1, 1, 12, 2);
    // txtZip covers rows 0 to 2 of the window and this box starts at row 2, so the lower frame of
    // one and the upper frame of the other fall on the same row.
    Control& txtCity = form.AddControl("txtCity", ControlKind::TextBox, 2, 14, 3, 30, 3);
    Control& txtMemo = form.AddControl("txtMemo", ControlKind::TextBox, 5, 14, 5, 30, 4);
    Control& cmdNext = form.AddControl("cmdNext", ControlKind::CommandButton, 10, 1, 3, 12, 5);
    ListBox& lstRows = form.AddListBox("lstRows", 14, 30, 5, 20, 6);
    std::shared_ptr<NumberedRows> rows = std::make_shared<NumberedRows>();
    Form& dialog = app.AddForm("frmAsk", "Ask", 8, 20, 7, 30);
    Control& txtAnswer = dialog.AddControl("txtAnswer", ControlKind::TextBox, 1, 2, 1, 20, 0);

    RendererTest() {
        lblZip.SetCaption("&Zip Code:");
        lblCity.SetCaption("都市 City:");
        txtZip.SetText("10001");
        txtCity.SetText("New York");
        txtMemo.multiLine = true;
        txtMemo.scrollBar = true;
        // Five lines in a framed box five rows high, which leaves room for three, so that the box
        // has something to scroll.
        txtMemo.SetText("One\r\nTwo\r\nThree\r\nFour\r\nFive");
        cmdNext.SetCaption("&Next");
        lstRows.scrollBar = true;
        lstRows.SetRows(rows);
        MenuItem& file = form.AddMenu("mnuFile", "&File");
        form.AddMenuItem(file, "mnuQuit", "&Quit\tAlt+X");
        form.Show();
    }
};

// After each change, the renderer that drew every picture before shows the cells and the
// cursor that a drawing of the whole screen shows, and every row that differs from the
// picture before is among the rows it says it drew.
TEST_F(RendererTest, RedrawingTheChangedRowsGivesTheWholePicture) {
    // A step relies on those before it: typing goes to txtCity because an earlier step gave it the
    // focus, and a moved control is put back by the next step. Insert a new step where the state
    // it needs holds.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"a box's text", [&] { txtCity.SetText("Boston"); }},
        {"wide text over a label's row", [&] { txtCity.SetText("東京都 Chiyoda"); }},
        {"a text wider than the box", [&] { txtZip.SetText(std::string(40, '9')); }},
        {"the focus", [&] { txtCity.SetFocus(); }},
        {"a selection", [&] { txtCity.SelectAll(); }},
        {"the cursor", [&] { txtCity.SetCursorPos(3); }},
        {"typing over", [&] { app.Dispatch(KeyEvent(key::Insert)); }},
        {"typing", [&] { app.Dispatch(CharEvent(U'x', 0)); }},
        {"a multi-line box scrolled",
         [&] {
             txtMemo.SetFocus();
             // The end of the text is on the fifth line, below the three that fit.
             txtMemo.SetCursorPos(txtMemo.Chars().size());
         }},
        {"a label's caption", [&] { lblZip.SetCaption("Postal &Code:"); }},
        {"a colour", [&] { lblCity.backColor = 1; }},
        {"a control moved down", [&] { txtZip.top = 10, txtZip.left = 50; }},
        {"a control moved back", [&] { txtZip.top = 0, txtZip.left = 14; }},
        {"a control off the screen", [&] { txtCity.top = 40; }},
        {"the focused box off the screen", [&] { txtMemo.top = 40; }},
        {"the button's focus", [&] { cmdNext.SetFocus(); }},
        {"the list's current row", [&] { lstRows.SetCurrentRow(9); }},
        {"the list's rows", [&] { rows->count = 3, lstRows.SetRows(rows); }},
        {"a control added", [&] { form.AddControl("lblNew", ControlKind::Label, 18, 1, 1, 9, 7); }},
        {"the title", [&] { form.caption = "Other records"; }},
        {"a printed line", [&] { form.Print("printed"); }},
        {"the window moved", [&] { form.left = 2; }},
        {"a menu open", [&] { app.Dispatch(KeyEvent(key::F10)); }},
        {"the menu closed", [&] { app.Dispatch(KeyEvent(key::Escape)); }},
        {"a dialog shown", [&] { dialog.Show(); }},
        {"the dialog's text", [&] { txtAnswer.SetText("yes"); }},
        {"a box under the dialog", [&] { txtMemo.SetText("Under\r\nthe dialog"); }},
        {"the dialog hidden", [&] { dialog.Hide(); }},
        {"a window over the whole screen",
         [&] { form.top = 0, form.left = 0, form.height = 25, form.width = 80; }},
        {"a box on it", [&] { txtZip.SetText("60601"); }},
    };
    // Kept outside the loop on purpose: a new renderer for each step would have no old picture,
    // and cells left over from it would go unnoticed.
    Renderer renderer;
    // Starts as an empty grid, so in the first round each row that the first drawing fills must be
    // reported as drawn.
    Grid before;
    for (const auto& [name, change] : changes) {
        change();
        renderer.Render(app);
        Grid whole;
        RenderScreen(app, whole);
        const Grid& shown = renderer.Screen();
        const Grid::RowSet drawn = renderer.TakeDrawnRows();
        for (int row = 0; row < Grid::Rows; ++row) {
            // Compares the row's cells as raw bytes from column 0 on, so colours and the like
            // count as well as the characters.
            const bool changed =
                std::memcmp(&shown.At(row, 0), &before.At(row, 0), sizeof(Cell) * Grid::Columns);
            if (changed) {
                // The check goes one way: a row may be reported as drawn without having changed,
                // but not the reverse. The 1 has the set's own type so that the shift is not done
                // in int.
                EXPECT_NE(drawn & (Grid::RowSet{1} << row), 0u) << name << ", row " << row;
            }
        }
        // A copy is needed, since shown refers to the renderer's own grid, which the next Render
        // changes.
        before = shown;
        for (int row = 0; row < Grid::Rows; ++row)
            EXPECT_EQ(
                std::memcmp(&shown.At(row, 0), &whole.At(row, 0), sizeof(Cell) * Grid::Columns), 0)
                << name << ", row " << row << ":\n"
                << shown.RowText(row) << "\n"
                << whole.RowText(row);
        EXPECT_EQ(shown.cursorVisible, whole.cursorVisible) << name;
        // Where a hidden cursor stands makes no difference to the picture, so its place and shape
        // are compared only when it is visible.
        if (whole.cursorVisible) {
            EXPECT_EQ(shown.cursorRow, whole.cursorRow) << name;
            EXPECT_EQ(shown.cursorColumn, whole.cursorColumn) << name;
            EXPECT_EQ(shown.cursorOverwrite, whole.cursorOverwrite) << name;
        }
    }
}

}  // namespace
}  // namespace screen
