#pragma once
// The screen-form model: forms holding labels, text boxes, command buttons and list boxes
// (ListBox.h) at character cells, a menu bar, and the events the program handles. Nothing here
// draws; a View renders the model (TerminalView on ncurses, HeadlessView into an 80-by-25 grid).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lookup/screen/TextLayout.h"

namespace screen {

class Application;
class Form;
class ListBox;

// Key codes. 33 to 40 are the codes the program's handlers test; the others name the rest
// of the keyboard. A letter or digit key has its upper-case ASCII code; any other character
// arrives as Event::ch with code 0, so that typing "!" or "$" is never taken for Page Up or
// Home (see Event.h).
namespace key {
constexpr int Backspace = 8, Tab = 9, Enter = 13, Escape = 27, Space = 32;
constexpr int PageUp = 33, PageDown = 34, End = 35, Home = 36;
constexpr int Left = 37, Up = 38, Right = 39, Down = 40;
constexpr int Insert = 45, Delete = 46;
constexpr int F1 = 112, F10 = 121;  // F1 + n - 1 for Fn
}  // namespace key

// Shift state bits of KeyDown.
constexpr int ShiftMask = 1, CtrlMask = 2, AltMask = 4;

enum class ControlKind { Label, TextBox, CommandButton, ListBox };

// The caption without its "&" marks, the position (in characters) of the access key or -1,
// and the access key as an upper-case character (0 when none).
struct CaptionText {
    std::u32string text;
    int accessIndex = -1;
    char32_t accessKey = 0;
};

class Control {
public:
    Control(Form& form, std::string name, ControlKind kind, int top, int left, int height,
            int width, int tabIndex);
    virtual ~Control() = default;  // a ListBox is owned as a Control

    const std::string& Name() const { return name_; }
    ControlKind Kind() const { return kind_; }
    Form& Parent() const { return *form_; }

    // Geometry inside the form, in cells; tab order; colours of the 16-colour text palette.
    int top, left, height, width;
    int tabIndex;
    bool tabStop = true;
    int backColor = 7, foreColor = 0;
    bool multiLine = false;  // text box: several lines, lines separated by CR LF
    bool scrollBar = false;  // text box, list box: a vertical scroll bar
    bool accessKeys = true;  // caption: "&" marks an access key (off for texts shown as given)
    // Text box: the most characters typing may make, counted as the text holds them (a line
    // break of a multi-line box is CR LF, two); 0 for no limit. A key that would go beyond
    // it changes nothing and rings the bell. Setting Text is not limited.
    std::size_t maxLength = 0;

    // Labels and buttons. "&" marks the next letter as the access key and is not shown.
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string_view caption);
    // ParseCaption of the caption (with accessKeys), kept until either changes: a caption is
    // drawn in every picture of its rows.
    const CaptionText& ParsedCaption() const;

    // Text boxes. Setting a different value runs Change before returning and puts the
    // cursor at the start of the box; setting the same value fires nothing. Inside a Change
    // caused by typing into this box, a text set keeps the cursor where typing left it, in
    // the part of the text that stayed (so a handler that cuts the text does not send the
    // cursor home between two typed characters).
    const std::string& Text() const;
    void SetText(std::string_view text);
    // The text as characters (a malformed UTF-8 byte is U+FFFD), and as the shown lines of
    // the box: wrapped to its TextColumns, kept until the text or the width changes.
    const std::u32string& Chars() const { return chars_; }
    const std::vector<TextLine>& Lines() const;
    std::size_t CursorPos() const { return cursor_; }  // in characters
    void SetCursorPos(std::size_t pos);

    void SetFocus();
    bool HasFocus() const;

    // In-box editing of a text box: a key the KeyDown handler let through. Returns whether
    // the box used the key. `overwrite` replaces the character under the cursor.
    bool EditKey(int keyCode, int shift, char32_t ch, bool overwrite);
    // The first shown character (one-line box) or wrapped line (multi-line box); the
    // facility keeps the cursor inside the shown part.
    std::size_t FirstShown() const;
    // Selects the whole text (typing replaces it) and shows its start, the cursor there; any
    // move of the cursor ends the selection, and so does the focus leaving the box.
    void SelectAll();
    bool AllSelected() const { return selectedAll_; }
    // Number of characters per shown line of a text box, and of shown lines.
    int TextColumns() const;
    int TextRows() const;

    // Events; an empty function is an event nobody handles.
    std::function<void()> Click;
    std::function<void()> Change;  // text box: the text; list box: the current row
    std::function<void()> GotFocus;
    std::function<void(int& keyCode, int& shift)> KeyDown;  // keyCode 0 discards the key

private:
    friend class Form;  // ends the selection of the box the focus leaves
    Form* form_;
    std::string name_;
    ControlKind kind_;
    std::string caption_;
    mutable CaptionText parsed_;
    mutable int parsedAccessKeys_ = -1;  // accessKeys when parsed_ was made; -1: not made
    // The text is held as characters; its UTF-8 form and its shown lines are made again
    // when asked for after a change, and scrolling to the cursor waits for the lines.
    std::u32string chars_;
    mutable std::string text_;  // chars_ encoded, unless textStale_
    mutable bool textStale_ = false;
    mutable std::vector<TextLine> lines_;  // Lines(), wrapped to linesColumns_
    mutable int linesColumns_ = -1;        // -1: to be wrapped again
    std::size_t cursor_ = 0;
    mutable std::size_t firstShown_ = 0;
    mutable bool scrollPending_ = false;  // firstShown_ is yet to follow the cursor
    bool selectedAll_ = false;
    bool typing_ = false;  // a Change caused by typing into this box is running
    // Typing: `count` characters at `pos` replaced by `insert`, the cursor put at `cursor`,
    // then Change as typing runs it.
    void Edit(std::size_t pos, std::size_t count, std::u32string_view insert, std::size_t cursor);
    void Store(std::string text, std::u32string chars);  // the new text, no event
    void ScrollToCursor();
    void ScrollLines() const;  // a multi-line box: firstShown_ follows the cursor now
};

struct MenuItem {
    std::string name;
    // Text, then optionally a tab and the shortcut's name ("&Add\tCtrl+A").
    std::string caption;
    std::vector<std::unique_ptr<MenuItem>> items;  // a submenu when not empty
    std::function<void()> Click;
    // Shortcut parsed from the caption (0 when none): key code and shift state.
    int shortcutKey = 0, shortcutShift = 0;
};

CaptionText ParseCaption(std::string_view caption, bool accessKeys = true);
// "Ctrl+A", "Shift+F1", "F5", "Alt+X", "Ctrl+Del": key code and shift state; {0, 0} when the
// name is no key.
std::pair<int, int> ParseShortcut(std::string_view name);

class Form {
public:
    Form(Application& app, std::string name, std::string caption, int top, int left, int height,
         int width);

    const std::string& Name() const { return name_; }
    Application& App() const { return *app_; }
    std::string caption;           // the title shown in the top frame row
    int top, left, height, width;  // on the screen, frame included
    int backColor = 7, foreColor = 0;
    // While a modal form is visible it alone takes input: keys, shortcuts, menus and mouse
    // clicks never reach the forms below it. Show still returns at once.
    bool modal = false;

    Control& AddControl(std::string name, ControlKind kind, int top, int left, int height,
                        int width, int tabIndex);
    ListBox& AddListBox(std::string name, int top, int left, int height, int width, int tabIndex);
    // Throws std::out_of_range for an unknown name.
    Control& operator[](std::string_view name) const;
    const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }

    // Menu bar entries in order; a form without entries has no menu bar.
    MenuItem& AddMenu(std::string name, std::string caption);
    MenuItem& AddMenuItem(MenuItem& parent, std::string name, std::string caption);
    MenuItem* FindMenuItem(std::string_view name) const;  // anywhere in the tree
    const std::vector<std::unique_ptr<MenuItem>>& MenuBar() const { return menuBar_; }

    std::function<void()> Load;      // before the first Show
    std::function<void()> GotFocus;  // when the form becomes active

    // Show: loads the form if needed (Load), makes it visible and active; an already visible
    // form gets the focus back. Does not wait.
    void Show();
    void Hide();
    bool Visible() const { return visible_; }
    bool Loaded() const { return loaded_; }
    // Writes one line of text into the form (below the previous printed line).
    void Print(std::string_view line);
    const std::vector<std::string>& PrintedLines() const { return printed_; }

    Control* Focused() const { return focused_; }
    // The controls the Tab key visits, in tab-index order.
    std::vector<Control*> TabStops() const;

private:
    friend class Control;
    friend class Application;
    void FocusControl(Control* control);  // GotFocus when the focus moves to it
    Application* app_;
    std::string name_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<std::unique_ptr<MenuItem>> menuBar_;
    std::vector<std::string> printed_;
    Control* focused_ = nullptr;
    bool visible_ = false;
    bool loaded_ = false;
};

}  // namespace screen
