#include "lookup/LookupProgram.h"

#include <utility>

#include "base/FileError.h"
#include "lookup/print/PrintError.h"

namespace lookup {

LookupProgram::LookupProgram(screen::Application& application, std::string line)
    : app(application),
      frmMain(forms::BuildFrmMain(application)),
      frmMemo(forms::BuildFrmMemo(application)),
      frmNear(forms::BuildFrmNear(application)),
      commandLine(std::move(line)) {
    app.SetIdle([this] { engine.Idle(); });
}

LookupProgram::~LookupProgram() { app.SetIdle(nullptr); }

bool RunCommand(LookupProgram& p, const std::function<void()>& command) {
    std::string message;
    try {
        command();
        return true;
    } catch (const zipdb::EngineError& e) {
        if (e.Kind() == zipdb::ErrorKind::Damaged) throw;
        message = e.what();
    } catch (const LookupError& e) {
        message = e.what();
    } catch (const print::PrintError& e) {
        // A report that could not be printed stops where it was; the tables are untouched.
        message = e.what();
    } catch (const base::FileError& e) {
        message = e.what();
    }
    // Shown once the exception is done with: the box waits for the user, and a failure
    // while it waits is one of its own.
    p.app.MessageBox(message, screen::MbOk, "Error");
    return false;
}

}  // namespace lookup
