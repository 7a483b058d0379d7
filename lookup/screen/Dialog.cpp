/*
 * Builds the forms of the message box and the input box, sized from their texts. Both split the
 * text into lines that fit the widest dialog, drop the lines the screen has no rows for, and
 * derive the inside width from what remains. Only then is the form made and centred, and filled
 * with one label per line followed by the controls. Tab indexes go on from the label count, so the
 * order in which they are handed out is the tab order. The caller owns the form returned, with its
 * focus already set.
 */
#include "lookup/screen/Dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/CellWidth.h"
#include "base/Utf8.h"
#include "lookup/screen/Layout.h"
#include "lookup/screen/TextLayout.h"

namespace screen {

namespace {

constexpr int ButtonWidth = 10, ButtonGap = 2;
constexpr int MaxInside = ScreenColumns - 4;  // a dialog keeps a column free each side

// Lines of a message: CR LF starts a new line; a line longer than `width` cells goes on
// below, broken after its last blank that fits (mid-word only when a word is longer than
// the line).
std::vector<std::string> SplitLines(std::string_view text, int width) {
    std::vector<std::string> lines;
    std::u32string all = base::utf8::DecodeAll(text);
    std::size_t pos = 0;
    while (true) {
        std::size_t end = all.find(U"\r\n", pos);
        if (end == std::u32string::npos) end = all.size();
        std::u32string_view line = std::u32string_view(all).substr(pos, end - pos);
        // The body runs once even for an empty line, so blank lines in the message, and the one
        // after a final CR LF, keep their row.
        do {
            std::size_t cut = std::min(CharAtCell(line, 0, width), line.size());
            // Without at least one character taken, the rest would never get shorter and the loop
            // would not end.
            if (cut == 0 && !line.empty()) cut = 1;  // a character wider than the line
            std::size_t next = cut;
            if (cut < line.size() && line[cut] != U' ') {
                // With width 10, "hello world" is first cut at 10, inside "world"; the last blank
                // before that is at 5, so "hello" is stored and "world" goes on. A blank at 0 does
                // not count, since breaking there would store an empty line.
                const std::size_t blank = line.substr(0, cut).find_last_of(U' ');
                if (blank != std::u32string_view::npos && blank > 0) {
                    cut = blank;
                    next = blank + 1;
                }
            } else if (cut < line.size()) {
                next = cut + 1;  // the blank at the break is not carried to the next line
            }
            lines.push_back(base::utf8::Encode(line.substr(0, cut)));
            line.remove_prefix(next);
        } while (!line.empty());
        if (end == all.size()) break;
        pos = end + 2;
    }
    return lines;
}

int Width(const std::vector<std::string>& lines) {
    int width = 0;
    for (const auto& line : lines) width = std::max(width, base::TextCells(line));
    return width;
}

std::unique_ptr<Form> MakeDialog(Application& app, std::string_view name, std::string_view title,
                                 int insideHeight, int insideWidth) {
    // The two extra rows and columns are the frame around the inside.
    int height = std::min(insideHeight + 2, ScreenRows);
    int width = insideWidth + 2;
    auto form = std::make_unique<Form>(app, std::string(name), std::string(title),
                                       (ScreenRows - height) / 2, (ScreenColumns - width) / 2,
                                       height, width);
    form->backColor = 7;
    form->foreColor = 0;
    return form;
}

void AddLines(Form& form, const std::vector<std::string>& lines, int width) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Control& label = form.AddControl("lblLine" + std::to_string(i), ControlKind::Label,
                                         1 + static_cast<int>(i), 1, 1, width, static_cast<int>(i));
        // The text is the caller's, so a "&" in it is shown as it is and marks no access key.
        label.accessKeys = false;
        label.tabStop = false;
        label.SetCaption(lines[i]);
    }
}

Control& AddButton(Form& form, const char* name, const char* caption, int top, int left,
                   int tabIndex) {
    Control& button =
        form.AddControl(name, ControlKind::CommandButton, top, left, 3, ButtonWidth, tabIndex);
    button.SetCaption(caption);
    return button;
}

}  // namespace

std::unique_ptr<Form> MakeMessageBox(Application& app, std::string_view message, int buttons,
                                     std::string_view title) {
    // Any value other than 3 and 4 gives the single OK button.
    const int count = buttons == 3 ? 3 : buttons == 4 ? 2 : 1;
    const int buttonsWidth = count * ButtonWidth + (count - 1) * ButtonGap;
    // Rows: a blank, the message, a blank, the buttons.
    std::vector<std::string> lines = SplitLines(message, MaxInside - 2);
    // Two rows go to the frame and five to the blank rows and the three-row buttons. Lines beyond
    // the rest are dropped so that the buttons stay on the screen.
    int maxLines = ScreenRows - 2 - 5;
    if (static_cast<int>(lines.size()) > maxLines) lines.resize(maxLines);
    // Three buttons take 3 * 10 + 2 * 2 = 34 columns, so a short message gets an inside width of
    // 38 and buttons at columns 2, 14 and 26.
    int inside = std::max({Width(lines) + 2, buttonsWidth + 4, base::TextCells(title) + 4, 24});
    inside = std::min(inside, MaxInside);
    int rows = static_cast<int>(lines.size()) + 5;
    auto form = MakeDialog(app, "MessageBox", title, rows, inside);
    AddLines(*form, lines, inside - 2);
    // With two lines of text, the text is in rows 1 and 2, row 3 is blank and the buttons fill
    // rows 4 to 6, the last of the seven inside rows.
    int top = static_cast<int>(lines.size()) + 2;
    int left = (inside - buttonsWidth) / 2;
    int base = static_cast<int>(lines.size());
    if (count > 1) {
        AddButton(*form, "cmdYes", "&Yes", top, left, base);
        AddButton(*form, "cmdNo", "&No", top, left + ButtonWidth + ButtonGap, base + 1);
    }
    if (count == 3) {
        AddButton(*form, "cmdCancel", "&Cancel", top, left + 2 * (ButtonWidth + ButtonGap),
                  base + 2);
    } else if (count == 1) {
        AddButton(*form, "cmdOK", "OK", top, left, base);
    }
    // The labels are no tab stops, so the front one is the first button; each branch above adds at
    // least one.
    form->TabStops().front()->SetFocus();
    return form;
}

std::unique_ptr<Form> MakeInputBox(Application& app, std::string_view prompt,
                                   std::string_view title, std::string_view defaultText) {
    // Rows: a blank, the prompt, a blank, the text box, the buttons at the right.
    std::vector<std::string> lines = SplitLines(prompt, MaxInside - 2);
    // The eight rows beside the prompt are two blank ones, three for the text box and three for
    // the buttons.
    int maxLines = ScreenRows - 2 - 8;
    if (static_cast<int>(lines.size()) > maxLines) lines.resize(maxLines);
    int inside = std::max({Width(lines) + 2, 56, base::TextCells(title) + 4});
    inside = std::min(inside, MaxInside);
    int n = static_cast<int>(lines.size());
    auto form = MakeDialog(app, "InputBox", title, n + 8, inside);
    AddLines(*form, lines, inside - 2);
    Control& box = form->AddControl("txtInput", ControlKind::TextBox, n + 2, 1, 3, inside - 2, n);
    box.SetText(defaultText);
    // Must follow SetText, which clears the selection. An empty default leaves nothing selected.
    box.SelectAll();
    // Lines up Cancel's right edge with the text box: at inside width 56, OK starts at column 33
    // and Cancel at 45, ending at 54 like the box.
    int right = inside - 1;
    AddButton(*form, "cmdOK", "OK", n + 5, right - 2 * ButtonWidth - ButtonGap, n + 1);
    AddButton(*form, "cmdCancel", "Cancel", n + 5, right - ButtonWidth, n + 2);
    box.SetFocus();
    return form;
}

}  // namespace screen
