#pragma once
// The command map: which event of which window, control or menu item runs which command,
// one row per binding. BindCommands (LookupProgram.h) walks it, and nothing else binds an
// event of frmMain, frmMemo or frmNear: an event without a row is not handled. The shortcut keys
// stand beside their menu items in lookup/forms/FrmMain.h; a menu item without a row only
// opens its menu.

#include <span>

#include "lookup/LookupProgram.h"

namespace lookup {

// Choose: a list box's Enter or double click.
enum class EventKind { Load, GotFocus, Click, Change, KeyDown, Choose };

// What a failing command does: its message is shown in a message box and the program goes
// on (RunCommand), or the failure ends the program (start-up: a program that could not
// start has nothing to go on with).
enum class OnFailure { MessageBox, EndProgram };

struct CommandRow {
    using Command = void (*)(LookupProgram&);
    using KeyCommand = void (*)(LookupProgram&, int& keyCode, int& shift);

    constexpr CommandRow(const char* control_, EventKind event_, Command command_,
                         OnFailure onFailure_ = OnFailure::MessageBox)
        : control(control_), event(event_), command(command_), onFailure(onFailure_) {}
    constexpr CommandRow(const char* control_, EventKind event_, KeyCommand keyCommand_)
        : control(control_), event(event_), keyCommand(keyCommand_) {}

    const char* control;  // a window (frmMain, frmMemo, frmNear), or a control or item of one
    EventKind event;
    Command command = nullptr;        // every event but KeyDown
    KeyCommand keyCommand = nullptr;  // KeyDown: may change or consume (0) the key
    OnFailure onFailure = OnFailure::MessageBox;
};

// Every row, frmMain's first, then frmMemo's, then frmNear's.
std::span<const CommandRow> CommandMap();

}  // namespace lookup
