/*
 * Drives the main window and small forms made for a test through scripted input, with no terminal.
 * A test sets its handlers, queues keys, clicks and actions in a HeadlessView, and lets
 * Application::Run work through them until the script ends or Quit is called. It then checks which
 * handlers ran, where the focus is, what the controls hold and what was drawn. Message and input
 * boxes read from the same queue, so their answers must be queued before the box is opened.
 */
#include "lookup/screen/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lookup/forms/FrmMain.h"
#include "lookup/screen/HeadlessView.h"

namespace screen {
namespace {

using forms::BuildFrmMain;
using forms::FrmMain;

// frmMain with every menu item and button recording its Click.
struct MainWindowTest : ::testing::Test {
    // The order of these members matters: app is built on view, and w on app. The handlers set in
    // the constructor capture this and write to clicks.
    HeadlessView view;
    Application app{view};
    FrmMain w = BuildFrmMain(app);
    std::vector<std::string> clicks;

    // Walks the menu tree with a stack of its own, so items of submenus are reached too. Items
    // that only open a menu also get a handler: if opening "Delete" ran its Click, the name would
    // turn up in clicks and fail the test.
    MainWindowTest() {
        std::vector<MenuItem*> pending;
        for (const auto& entry : w.form.MenuBar()) pending.push_back(entry.get());
        while (!pending.empty()) {
            MenuItem* item = pending.back();
            pending.pop_back();
            item->Click = [this, item] { clicks.push_back(item->name); };
            for (const auto& sub : item->items) pending.push_back(sub.get());
        }
        // The name is captured by value, because the loop variable is gone by the time the handler
        // runs.
        for (const auto& c : w.form.Controls())
            if (c->Kind() == ControlKind::CommandButton)
                c->Click = [this, name = c->Name()] { clicks.push_back(name); };
    }
    void Run() { app.Run(w.form); }
    // Only queues the events; they are handled once Run() or a dialog asks for input.
    void Keys(const std::vector<Event>& events) {
        for (const Event& e : events) view.Push(e);
    }
};

TEST_F(MainWindowTest, TabFollowsTheTabIndexAndSkipsStatusAndLabels) {
    std::vector<std::string> visited;
    // Showing the form gives the first focus, so 13 Tabs make 14 visits: the 12 stops once each,
    // then txtCity and txtCountyCode again.
    for (int i = 0; i < 13; ++i) view.PressKey(key::Tab);
    for (const auto& c : w.form.Controls())
        c->GotFocus = [&visited, name = c->Name()] { visited.push_back(name); };
    Run();
    EXPECT_EQ(visited, (std::vector<std::string>{"txtCity", "txtCountyCode", "txtState",
                                                 "txtZipCode", "txtAreaCode", "txtCounty", "txtTax",
                                                 "txtNotes", "cmdMemo", "cmdClear", "CmdPrevious",
                                                 "cmdNext", "txtCity", "txtCountyCode"}));
}

// The focus starts at txtCity, the first stop, so one step back wraps round to the last.
TEST_F(MainWindowTest, ShiftTabGoesBackwardsFromTheFirstStopToCmdNext) {
    Keys({KeyEvent(key::Tab, ShiftMask)});
    Run();
    EXPECT_TRUE(w.cmdNext.HasFocus());
}

// One script of keys for the main window. The name becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct MenuCase {
    const char* name;
    std::vector<Event> keys;
    std::vector<std::string> clicks;  // what ran, in order
    bool menuOpenAfter;
};

class MenuTest : public MainWindowTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuTest, ChoosesFromTheMenu) {
    Keys(GetParam().keys);
    Run();
    EXPECT_EQ(clicks, GetParam().clicks);
    // MenuPath() is empty once neither the bar nor a list is selected.
    EXPECT_EQ(!app.MenuPath().empty(), GetParam().menuOpenAfter);
}

// In "ArrowsAndEnter" F10 selects the bar, the first Down opens Data on its first item and three
// more reach Delete. Right opens the submenu, Escape closes that alone, Up goes to the item above
// Delete and Enter runs it. In "RightMovesAlongTheBar" Right changes from the open Data list to
// Index, where two Downs go from the first item to the third.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuTest,
    ::testing::Values(
        MenuCase{"CtrlCClearsTheForm", {KeyEvent('C', CtrlMask)}, {"mnuClearForm"}, false},
        MenuCase{"CtrlSQuickSearch", {KeyEvent('S', CtrlMask)}, {"mnuSearchQuick"}, false},
        MenuCase{"ShiftF1PlaceName", {KeyEvent(key::F1, ShiftMask)}, {"mnuSearchPlaceName"}, false},
        MenuCase{"PlainF1IsNoShortcut", {KeyEvent(key::F1)}, {}, false},
        MenuCase{
            "AltDThenDOpensOnlyTheSubmenu", {KeyEvent('D', AltMask), CharEvent(U'd')}, {}, true},
        MenuCase{"ConfirmDeletionByEnter",
                 {KeyEvent('D', AltMask), CharEvent(U'd'), KeyEvent(key::Enter)},
                 {"mnuConfirmDelete"},
                 false},
        MenuCase{"ArrowsAndEnter",  // Data: Down three times reaches Delete, Right opens it
                 {KeyEvent(key::F10), KeyEvent(key::Down), KeyEvent(key::Down), KeyEvent(key::Down),
                  KeyEvent(key::Down), KeyEvent(key::Right), KeyEvent(key::Escape),
                  KeyEvent(key::Up), KeyEvent(key::Enter)},
                 {"mnuClearForm"},
                 false},
        MenuCase{"RightMovesAlongTheBar",
                 {KeyEvent('D', AltMask), KeyEvent(key::Right), KeyEvent(key::Down),
                  KeyEvent(key::Down), KeyEvent(key::Enter)},
                 {"mnuIndexZip"},
                 false},
        MenuCase{"LeftWrapsToQuitWhichOnlyHighlights",
                 {KeyEvent(key::F10), KeyEvent(key::Left), KeyEvent(key::Enter)},
                 {"mnuQuit"},
                 false},
        MenuCase{"AltQRunsQuitAtOnce", {KeyEvent('Q', AltMask)}, {"mnuQuit"}, false},
        MenuCase{"AltFInfoVersion",
                 {KeyEvent('F', AltMask), CharEvent(U'p')},
                 {"mnuInfoVersion"},
                 false},
        // Two Search items have the letter "t": it moves between them, Enter chooses.
        MenuCase{"SharedLetterMovesTheHighlight",
                 {KeyEvent('S', AltMask), CharEvent(U't'), CharEvent(U't'), KeyEvent(key::Enter)},
                 {"mnuSearchStateCounty"},
                 false},
        MenuCase{
            "EscapeClosesStepByStep",
            {KeyEvent('D', AltMask), KeyEvent(key::Escape), KeyEvent(key::Escape), CharEvent(U'n')},
            {},
            false},
        MenuCase{"CtrlAltLetterIsNoAccessKey",
                 {KeyEvent(key::F10), KeyEvent('I', CtrlMask | AltMask)},
                 {},
                 false},
        MenuCase{"ShortcutWhileAMenuIsOpen",
                 {KeyEvent('I', AltMask), KeyEvent('N', CtrlMask)},
                 {"mnuNext"},
                 false},
        MenuCase{"AccessKeyOfAButton",
                 {KeyEvent('N', AltMask), KeyEvent('L', AltMask)},
                 {"cmdNext", "cmdClear"},
                 false}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

// The bar alone and an open list treat an unknown key differently. With only the bar selected,
// Page Down and Home close it and go on to txtCity's KeyDown. With the Data list open, Page Down
// is swallowed, so codes holds two entries and the path stays at {0, 0}, the first item of the
// first menu.
TEST_F(MainWindowTest, AKeyTheSelectedBarHasNoUseForClosesItAndReachesTheForm) {
    std::vector<int> codes;
    w.txtCity.KeyDown = [&codes](int& code, int&) { codes.push_back(code); };
    Keys({KeyEvent('D', AltMask), KeyEvent(key::Escape), KeyEvent(key::PageDown),  // reaches
          KeyEvent(key::F10), CharEvent(U'z'), KeyEvent(key::Home),  // "z" stays with the bar
          KeyEvent('D', AltMask), KeyEvent(key::PageDown)});         // an open list keeps its keys
    Run();
    EXPECT_EQ(codes, (std::vector<int>{key::PageDown, key::Home}));
    EXPECT_EQ(app.MenuPath(), (std::vector<int>{0, 0}));
    EXPECT_TRUE(clicks.empty());
}

TEST_F(MainWindowTest, TheMouseOpensMenusAndChoosesItems) {
    // Bar row 2; "Data" from column 9, "Index" from column 15.
    view.Click(2, 16);
    // The list's frame is on row 3 and its first item on row 4, so 2 + 1 + n is the row of the nth
    // item: row 6 for the third.
    view.Click(2 + 1 + 3, 18);       // the third item of Index: Zip
    view.Click(2, 10);               // Data
    view.Click(2 + 1 + 4, 11);       // Delete: opens its submenu
    view.Click(10, 60);              // beside the menus: closes them
    view.Click(3 + 17, 8 + 48 + 3);  // the Next button
    Run();
    // Delete is missing from the list because a click on it opens the submenu without running its
    // Click.
    EXPECT_EQ(clicks, (std::vector<std::string>{"mnuIndexZip", "cmdNext"}));
    EXPECT_TRUE(w.cmdNext.HasFocus());
}

TEST_F(MainWindowTest, TheMenuIsDrawnWithShortcutsAtTheRightAndTheSubmenuBesideIt) {
    Keys({KeyEvent('D', AltMask), CharEvent(U'd')});
    Run();
    // The drop-down below "Data": frame from row 3, items from row 4.
    EXPECT_EQ(view.TextAt(3, 8, 25), "┌───────────────────────┐");
    // TextAt takes row, column and number of cells. The frame is at column 8 and a blank at 9, so
    // item texts begin at column 10, where the colours and the underline are checked below.
    EXPECT_EQ(view.TextAt(4, 8, 25), "│ Add            Ctrl+A │");
    EXPECT_EQ(view.TextAt(7, 8, 25), "│ Delete              ► │");
    EXPECT_EQ(view.TextAt(13, 8, 25), "└───────────────────────┘");
    // The submenu opens beside Delete, which stays highlighted.
    EXPECT_EQ(view.TextAt(7, 32, 20), "│ Confirm Deletion │");
    // Background 0 marks a highlighted item and 7 a plain one. Both Delete and the submenu's first
    // item are highlighted at the same time.
    EXPECT_EQ(view.BackColorAt(7, 10), 0);
    EXPECT_EQ(view.BackColorAt(7, 34), 0);
    EXPECT_EQ(view.BackColorAt(4, 10), 7);
    EXPECT_TRUE(view.Screen().At(4, 10).underline);  // the access letter of "Add"
}

TEST_F(MainWindowTest, MessageBoxIsAnsweredFromTheScript) {
    struct Case {
        std::vector<Event> keys;
        int buttons, expect;
    };
    // Each script must be used up by its own box, as Pending() checks after each case; a key left
    // over would answer the next one. With Yes and No, Escape answers No, just as the end of the
    // input does.
    const std::vector<Case> cases = {
        {{CharEvent(U'y')}, MbYesNo, IdYes},
        {{CharEvent(U'n')}, MbYesNo, IdNo},
        {{KeyEvent(key::Enter)}, MbYesNo, IdYes},  // Yes has the focus
        {{KeyEvent(key::Right), KeyEvent(key::Enter)}, MbYesNo, IdNo},
        {{KeyEvent(key::Escape)}, MbYesNo, IdNo},
        {{KeyEvent('N', AltMask)}, MbYesNo, IdNo},
        {{}, MbYesNo, IdNo},  // the end of input answers No
        {{KeyEvent(key::Enter)}, MbOk, IdOk},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        w.form.Show();
        Keys(cases[i].keys);
        // Called straight from the test, without Run(): the box reads the queued keys itself until
        // it is answered.
        EXPECT_EQ(app.MessageBox("        Quit?     ", cases[i].buttons, ""), cases[i].expect)
            << "case " << i;
        EXPECT_EQ(view.Pending(), 0u);
    }
}

TEST_F(MainWindowTest, AMessageBoxShowsItsLinesTitleAndButtons) {
    std::vector<std::string> screen;
    // Replaces the recording handler of the fixture, so this click is not added to clicks.
    w.cmdNext.Click = [&] {
        app.MessageBox("First line\r\nSecond & last", MbYesNo, "Question");
        // Nothing has been drawn since the box was answered, so the view still holds the last
        // picture with the box in it. The rows have to be copied here, as a later drawing would
        // replace them.
        screen = view.Rows();
    };
    Keys({KeyEvent('N', AltMask), KeyEvent(key::Escape)});
    Run();
    std::string all;
    for (const auto& row : screen) all += row + "\n";
    EXPECT_NE(all.find(" Question "), std::string::npos);
    EXPECT_NE(all.find("First line"), std::string::npos);
    EXPECT_NE(all.find("Second & last"), std::string::npos);  // "&" shown as given
    EXPECT_NE(all.find("Yes"), std::string::npos);
    EXPECT_NE(all.find("No"), std::string::npos);
}

TEST_F(MainWindowTest, ALongMessageBreaksBetweenWords) {
    std::vector<std::string> screen;
    const std::string message =
        "Could not print to \"|lp -d office\": lp exited with status 1: lp: Error - The "
        "printer or class does not exist.";
    w.cmdNext.Click = [&] {
        app.MessageBox(message, MbOk, "Error");
        screen = view.Rows();
    };
    Keys({KeyEvent('N', AltMask), KeyEvent(key::Escape)});
    Run();
    std::string all;
    for (const auto& row : screen) all += row + "\n";
    // The blank at the break stays at the end of the upper row, and the lower row begins with the
    // word after it.
    EXPECT_NE(all.find(" lp: Error - ║"), std::string::npos) << all;  // ends at a blank
    EXPECT_NE(all.find("║ The printer or class does not exist."), std::string::npos) << all;
}

TEST_F(MainWindowTest, InputBoxReturnsTheTextTypedOrEmptyWhenCancelled) {
    struct Case {
        const char* name;
        std::vector<Event> keys;
        const char* defaultText;
        const char* expect;
    };
    // The default text starts out selected, so typing "T" replaces "User:", while End first moves
    // behind "ab" and "!" is then appended. Tab goes from the text to OK and then to Cancel.
    // Cancelling returns "" even where there was a default, and so does running out of input after
    // "a".
    const std::vector<Case> cases = {
        {"typed", {CharEvent(U'a'), CharEvent(U'b'), KeyEvent(key::Enter)}, "", "ab"},
        {"defaultKept", {KeyEvent(key::Enter)}, "User:", "User:"},
        {"typingReplacesTheDefault", {CharEvent(U'T'), KeyEvent(key::Enter)}, "User:", "T"},
        {"endMovesThenAppends",
         {KeyEvent(key::End), CharEvent(U'!'), KeyEvent(key::Enter)},
         "ab",
         "ab!"},
        {"escape", {CharEvent(U'a'), KeyEvent(key::Escape)}, "x", ""},
        {"cancelButton", {KeyEvent(key::Tab), KeyEvent(key::Tab), KeyEvent(key::Enter)}, "x", ""},
        {"okButton", {CharEvent(U'z'), KeyEvent(key::Tab), KeyEvent(key::Space)}, "", "z"},
        {"endOfInput", {CharEvent(U'a')}, "", ""},
    };
    for (const Case& c : cases) {
        Keys(c.keys);
        EXPECT_EQ(app.InputBox("Enter the city:\r\n(Escape cancels)", "Search", c.defaultText),
                  c.expect)
            << c.name;
    }
}

TEST_F(MainWindowTest, ADialogOpenedByAHandlerWaitsInsideIt) {
    std::vector<int> answers;
    // The first Alt+Q opens a box that takes "n", and the handler returns. The second opens
    // another that takes "y" and quits. Each answer is read inside the handler, before the main
    // loop sees the next event.
    w.mnuQuit.Click = [&] {
        answers.push_back(app.MessageBox("        Quit?     ", MbYesNo, ""));
        if (answers.back() == IdYes) app.Quit();
    };
    // The answers are in the script before the keys that open the dialog are handled.
    Keys({KeyEvent('Q', AltMask), CharEvent(U'n'), KeyEvent('Q', AltMask), CharEvent(U'y'),
          KeyEvent(key::Tab)});
    Run();
    EXPECT_EQ(answers, (std::vector<int>{IdNo, IdYes}));
    EXPECT_TRUE(app.Quitting());
    EXPECT_EQ(view.Pending(), 1u);  // Quit ended the loop before the Tab
}

TEST_F(MainWindowTest, LoadRunsBeforeTheFormIsShownAndMayQuit) {
    // Starts as true so that the test also fails if Load never runs.
    bool visibleInLoad = true;
    w.form.Load = [&] {
        visibleInLoad = w.form.Visible();
        app.Quit();
    };
    view.PressKey(key::Tab);
    Run();
    EXPECT_FALSE(visibleInLoad);
    // The Tab is still queued: after a Quit in Load, Run() handles no input.
    EXPECT_EQ(view.Pending(), 1u);
}

// Ctrl+Z suspends the program (the view gives the terminal back) on the window, with the
// menu bar selected and inside a dialog, and reaches nothing else; a menu item that has
// Ctrl+Z for its shortcut is chosen instead.
TEST(SuspendTest, CtrlZSuspendsUnlessAMenuItemHasIt) {
    // Counts the calls instead of giving up a terminal. Application gets it as a HeadlessView, and
    // the virtual call ends up here.
    struct SuspendingView : HeadlessView {
        int suspends = 0;
        void Suspend() override { ++suspends; }
    } view;
    Application app{view};
    FrmMain w = BuildFrmMain(app);
    const Event ctrlZ = KeyEvent('Z', CtrlMask);
    int answered = 0;
    w.cmdNext.Click = [&] { answered = app.MessageBox("Sure?", MbYesNo, ""); };
    // Kept to show that no Ctrl+Z was typed into the box that has the focus.
    const std::string city = w.txtCity.Text();
    view.Push(ctrlZ);
    view.PressKey(key::F10);
    view.Push(ctrlZ);
    view.PressKey(key::Escape);
    view.PressKey('N', AltMask);  // cmdNext's access key opens the message box
    view.Push(ctrlZ);
    view.PressKey('Y');
    app.Run(w.form);
    // One each for the window, the selected bar and the open message box.
    EXPECT_EQ(view.suspends, 3);
    EXPECT_EQ(answered, IdYes);
    EXPECT_EQ(w.txtCity.Text(), city);

    // Gives the first item of the first menu the shortcut while the program is set up already; the
    // second Run() on the same form then chooses the item, and the count of suspends stays at 3.
    MenuItem& item = *w.form.MenuBar().front()->items.front();
    item.shortcutKey = 'Z';
    item.shortcutShift = CtrlMask;
    int chosen = 0;
    item.Click = [&] { ++chosen; };
    view.Push(ctrlZ);
    app.Run(w.form);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(view.suspends, 3);
}

TEST(FormTest, ShowHideAndGotFocusOfASecondWindow) {
    HeadlessView view;
    Application app{view};
    Form& main = app.AddForm("frmA", "A", 0, 0, 10, 40);
    Form& memo = app.AddForm("frmB", "B", 2, 2, 10, 40);
    main.AddControl("txtA", ControlKind::TextBox, 0, 0, 3, 10, 0);
    Control& txtB = memo.AddControl("txtB", ControlKind::TextBox, 0, 0, 3, 10, 0);
    int loads = 0, gotFocus = 0;
    memo.Load = [&] { ++loads; };
    memo.GotFocus = [&] { ++gotFocus; };
    main.Show();
    memo.Show();
    // Load belongs to the first Show() alone, while GotFocus runs on this second one too, hence 1
    // and 2 below. Load does not run again after Hide() and Show() either.
    memo.Show();  // already visible: gets the focus back
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(gotFocus, 2);
    EXPECT_EQ(app.ActiveForm(), &memo);
    view.TypeText("hi");
    app.Run(memo);
    EXPECT_EQ(txtB.Text(), "hi");
    memo.Hide();
    // Hiding the active form hands the focus back to the other visible one.
    EXPECT_EQ(app.ActiveForm(), &main);
    EXPECT_EQ(txtB.Text(), "hi");  // a hidden form keeps its values
    memo.Show();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(&app.GetForm("frmB"), &memo);
    EXPECT_THROW(app.GetForm("frmC"), std::out_of_range);
    // Both lookups by name, of a form and of a control, throw for an unknown name instead of
    // returning nothing.
    EXPECT_THROW(memo["txtC"], std::out_of_range);
}

// A modal window over frmMain, as the memo window stands: rows 2 to 23, columns 2 to 77.
TEST_F(MainWindowTest, AModalFormTakesEveryKeyShortcutMenuAndClickUntilItIsHidden) {
    Form& modal = app.AddForm("frmModal", "Modal", 2, 2, 22, 76);
    // Set before Show(), so the form is modal from the moment it appears.
    modal.modal = true;
    Control& box = modal.AddControl("txtBox", ControlKind::TextBox, 0, 0, 5, 40, 0);
    // Lets the box take Enter as a line break, which shows that Enter went to the modal form.
    box.multiLine = true;
    std::vector<int> mainKeys;
    // Any key that slipped through to a control of frmMain would be recorded here.
    for (const auto& c : w.form.Controls())
        c->KeyDown = [&mainKeys](int& code, int&) { mainKeys.push_back(code); };
    w.form.Show();
    modal.Show();
    Keys({CharEvent(U'a'), KeyEvent('N', CtrlMask), KeyEvent('C', CtrlMask),
          KeyEvent(key::F1, ShiftMask), KeyEvent('N', AltMask), KeyEvent('D', AltMask),
          KeyEvent(key::F10), KeyEvent(key::Enter), KeyEvent(key::PageDown), CharEvent(U'b')});
    view.Click(1, 40);   // frmMain's title row, outside the modal form
    view.Click(2, 10);   // where frmMain's menu bar is, under the modal form's frame
    view.Click(20, 60);  // where cmdNext is, inside the modal form
    // An action runs in its place in the script, after the clicks and before "c" is typed. That
    // "c" still arrives in the box shows that showing frmMain did not take the focus away.
    view.PushAction([&] { w.form.Show(); });  // the program shows frmMain: it stays below
    view.TypeText("c");
    app.Run(modal);
    EXPECT_TRUE(clicks.empty()) << clicks.front();
    EXPECT_TRUE(mainKeys.empty());
    EXPECT_TRUE(app.MenuPath().empty());
    // Of the whole script only "a", Enter, "b" and "c" leave a trace in the text; the shortcuts
    // and access keys between them do nothing.
    EXPECT_EQ(box.Text(), "a\r\nbc");
    EXPECT_EQ(app.ActiveForm(), &modal);
    EXPECT_EQ(app.ZOrder().back(), &modal);
    EXPECT_EQ(view.TextAt(2, 36, 7), " Modal ");  // drawn on top

    modal.Hide();
    EXPECT_EQ(app.ActiveForm(), &w.form);
    // The same Ctrl+N that was ignored above now reaches the menu, so the block ends with Hide().
    Keys({KeyEvent('N', CtrlMask)});
    app.Run(w.form);
    EXPECT_EQ(clicks, std::vector<std::string>{"mnuNext"});
}

TEST(FormTest, PrintWritesLinesIntoTheForm) {
    HeadlessView view;
    Application app{view};
    Form& form = app.AddForm("frmA", "A", 0, 0, 10, 40);
    form.Show();
    form.Print("first");
    form.Print("second\tline");
    // No Run() here, so the picture has to be drawn explicitly before it is read.
    view.Render(app);
    EXPECT_EQ(view.TextAt(1, 1, 6), "first ");
    // Row 0 and column 0 belong to the frame, so the second printed line is on row 2 from column
    // 1. The tab takes a single cell, shown as "·".
    EXPECT_EQ(view.TextAt(2, 1, 11), "second·line");
}

}  // namespace
}  // namespace screen
