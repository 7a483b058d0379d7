// A small program on the terminal view for trying the facility by hand and for the tmux
// test: frmMain with a few handlers that show what happened in its boxes, and a memo window.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "lookup/forms/FrmMain.h"
#include "lookup/screen/Application.h"
#include "tests/lookup/screen/Demo.h"

using namespace screen;
using forms::BuildFrmMain;
using forms::FrmMain;

// With no argument the demo runs; --version prints the version, and any other argument prints the
// usage without touching the terminal.
int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("screen_demo %s\n", QRX_VERSION);
        return 0;
    }
    if (argc > 1) {
        std::printf(
            "Usage: screen_demo\nShows the main window on the terminal view: Next counts,\n"
            "Ctrl+C clears, Shift+F1 asks for a place name, Memo opens a memo window,\n"
            "Quit asks before it ends.\n");
        // The usage was asked for with --help, which is success; after an unknown argument it is
        // an error, status 1.
        return argc > 1 && std::strcmp(argv[1], "--help") == 0 ? 0 : 1;
    }
    // The handlers below capture the locals of this function by reference. That holds because they
    // run inside app.Run, which is the last call here.
    return RunDemo([](TerminalView& view) {
        Application app(view);
        FrmMain w = BuildFrmMain(app);
        Form& memo = app.AddForm("frmMemo", "Memo", 2, 2, 22, 76);
        Control& txtMemo = memo.AddControl("txtMemo", ControlKind::TextBox, 0, 0, 17, 73, 0);
        txtMemo.multiLine = txtMemo.scrollBar = true;
        Control& cmdReturn =
            memo.AddControl("cmdReturn", ControlKind::CommandButton, 17, 60, 3, 12, 1);
        cmdReturn.SetCaption("&Return");
        cmdReturn.Click = [&] {
            memo.Hide();
            w.form.Show();
        };
        int nexts = 0;
        w.lblIndex.SetCaption("City");
        // Counts before it shows, so the first press gives "Next 1".
        w.cmdNext.Click = [&] { w.txtStatus.SetText("Next " + std::to_string(++nexts)); };
        // Copies the handler, so it must come after the assignment above. Both copies refer to the
        // same nexts: the button and then the menu item give 1 and 2.
        w.mnuNext.Click = w.cmdNext.Click;
        w.mnuClearForm.Click = [&] { w.txtCity.SetText("cleared"); };
        w.cmdClear.Click = w.mnuClearForm.Click;
        w.mnuSearchPlaceName.Click = [&] {
            w.txtCountyCode.SetText(app.InputBox("Place name:\r\n(Escape cancels)", "Search", ""));
        };
        w.mnuInfoVersion.Click = [&] {
            app.MessageBox(std::string("screen_demo ") + QRX_VERSION, MbOk, "Version");
        };
        w.cmdMemo.Click = [&] {
            memo.Show();
            txtMemo.SetFocus();
        };
        w.mnuQuit.Click = [&] {
            // Any answer but Yes leaves the program running.
            if (app.MessageBox("        Quit?     ", MbYesNo, "") == IdYes) app.Quit();
        };
        app.Run(w.form);
    });
}
