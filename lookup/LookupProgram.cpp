#include "lookup/LookupProgram.h"

#include <utility>

#include "lookup/Navigation.h"
#include "lookup/Startup.h"
#include "lookup/Utilities.h"

namespace lookup {

LookupProgram::LookupProgram(screen::Application& application, std::string line)
    : app(application), frmMain(screen::BuildFrmMain(application)), commandLine(std::move(line)) {}

void BindCommands(LookupProgram& p) {
    auto& f = p.frmMain;
    auto command = [&p](void (*run)(LookupProgram&)) { return [&p, run] { run(p); }; };

    f.form.Load = command(StartUp);

    f.cmdNext.Click = f.mnuNext.Click = command(NextRecord);
    f.CmdPrevious.Click = f.mnuPrevious.Click = command(PreviousRecord);
    f.mnuTop.Click = command(FirstRecord);
    f.mnuBottom.Click = command(LastRecord);
    f.cmdClear.Click = f.mnuClearForm.Click = command(ClearForm);

    f.mnuIndexCity.Click = command(IndexCity);
    f.mnuIndexState.Click = command(IndexState);
    f.mnuIndexZip.Click = command(IndexZip);

    f.mnuQuit.Click = command(Quit);

    for (screen::Control* c : {&f.txtCity, &f.txtState, &f.txtZipCode, &f.txtAreaCode, &f.txtCounty,
                               &f.txtCountyCode, &f.txtStatus, &f.txtTax, &f.txtNotes, &f.cmdNext,
                               &f.CmdPrevious, &f.cmdMemo, &f.cmdClear}) {
        c->KeyDown = [&p](int& keyCode, int& shift) { NavigationKeys(p, keyCode, shift); };
    }
    f.txtZipCode.Change = command(ZipCodeChange);
    f.txtTax.Change = command(TaxChange);
}

}  // namespace lookup
