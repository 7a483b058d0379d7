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

// Whether a command puts something else into frmMain's data boxes (a move, a search, Clear
// Form, a listing, Quit). Before such a command runs on an edited window, the user is asked
// whether to store the edits first (AskToStoreEdits, Editing.h); Cancel, or a store that
// fails, leaves the window as it is and the command does not run. Commands that store the
// window or read it on purpose replace nothing.
enum class Replaces { Nothing, Window };

struct CommandRow {
    using Command = void (*)(LookupProgram&);
    // KeyDown: the command the key runs, or null for a key that passes through to the
    // control. A key that runs a command is consumed.
    using KeyCommand = Command (*)(int keyCode);

    constexpr CommandRow(const char* control_, EventKind event_, Command command_,
                         OnFailure onFailure_ = OnFailure::MessageBox)
        : control(control_), event(event_), command(command_), onFailure(onFailure_) {}
    constexpr CommandRow(const char* control_, EventKind event_, Command command_,
                         Replaces replaces_)
        : control(control_), event(event_), command(command_), replaces(replaces_) {}
    constexpr CommandRow(const char* control_, EventKind event_, KeyCommand keyCommand_,
                         Replaces replaces_ = Replaces::Nothing)
        : control(control_), event(event_), keyCommand(keyCommand_), replaces(replaces_) {}

    const char* control;  // a window (frmMain, frmMemo, frmNear), or a control or item of one
    EventKind event;
    Command command = nullptr;        // every event but KeyDown
    KeyCommand keyCommand = nullptr;  // KeyDown
    OnFailure onFailure = OnFailure::MessageBox;
    Replaces replaces = Replaces::Nothing;  // of the command, or of every command the key runs
};

// Every row, frmMain's first, then frmMemo's, then frmNear's.
std::span<const CommandRow> CommandMap();

}  // namespace lookup
