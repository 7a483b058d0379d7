#include "lookup/Utilities.h"

namespace lookup {

void Quit(LookupProgram& p) {
    if (p.app.MessageBox("        Quit?     ", screen::MbYesNo, "") == screen::IdYes) {
        p.engine.CloseAll();
        p.app.Quit();
    }
}

}  // namespace lookup
