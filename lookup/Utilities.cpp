#include "lookup/Utilities.h"

namespace lookup {

void Quit(LookupProgram& p) {
    if (p.app.MessageBox("        Quit?     ", screen::MbYesNo, "") == screen::IdYes) {
        p.engine.CloseAll();
        p.app.Quit();
    }
}

void BindUtilities(LookupProgram& p) { p.frmMain.mnuQuit.Click = Command(p, Quit); }

}  // namespace lookup
