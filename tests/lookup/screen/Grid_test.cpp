#include "lookup/screen/Grid.h"

#include <gtest/gtest.h>

#include "base/Utf8.h"
#include "lookup/screen/Application.h"
#include "lookup/screen/HeadlessView.h"

namespace screen {
namespace {

TEST(GridTest, ControlCharactersAndCharactersNotOneCellWideArePlaceholders) {
    struct Case {
        const char* name;
        std::string text, shown;
    } const cases[] = {
        {"plain", "Zürich", "Zürich"},       {"c0", std::string("a\x1b[2Jb\x07", 7), "a·[2Jb·"},
        {"crlfAndTab", "a\r\n\tb", "a···b"}, {"del", "a\x7f", "a·"},
        {"c1", "a\xc2\x9b", "a·"},           {"wide", "a東b", "a?b"},
        {"combining", "e\xcc\x81", "e?"},    {"malformed", "a\xff\xfe", "a��"},
    };
    for (const Case& c : cases) {
        Grid grid;
        grid.Write(0, 0, c.text, 0, 7);
        EXPECT_EQ(grid.RowText(0).substr(0, c.shown.size()), c.shown) << c.name;
    }
}

TEST(GridTest, ControlCharactersInTheModelNeverReachTheScreen) {
    HeadlessView view;
    Application app{view};
    Form& form = app.AddForm("frmA", "Tit\x1ble", 0, 0, 10, 40);
    Control& label = form.AddControl("lblA", ControlKind::Label, 0, 0, 1, 10, 0);
    Control& box = form.AddControl("txtA", ControlKind::TextBox, 1, 0, 3, 12, 1);
    label.SetCaption("x\ty");
    box.SetText(
        "1\x1b"
        "2\r\n3");
    form.Show();
    view.Render(app);
    for (const std::string& row : view.Rows())
        for (char32_t ch : base::utf8::DecodeAll(row))
            EXPECT_TRUE(ch >= 0x20 && ch != 0x7f) << int(ch);
    EXPECT_EQ(view.TextAt(1, 1, 3), "x·y");
    EXPECT_EQ(view.TextAt(3, 2, 6), "1·2··3");
    EXPECT_NE(view.Row(0).find("Tit·le"), std::string::npos);
}

TEST(GridTest, JoinedFramesMeetAndOtherFramesDrawOver) {
    Grid grid;
    grid.Frame({0, 0, 3, 5}, 0, 7, Grid::Line::Joined);
    grid.Frame({2, 2, 3, 5}, 0, 7, Grid::Line::Joined);
    EXPECT_EQ(grid.RowText(2).substr(0, std::string("└─┬─┴─┐").size()), "└─┬─┴─┐");
    grid.Frame({0, 0, 3, 5}, 0, 7);
    EXPECT_EQ(grid.RowText(2).substr(0, std::string("└───┘─┐").size()), "└───┘─┐");
}

}  // namespace
}  // namespace screen
