/*
 * Connects the events of three windows to the program's commands by means of a table. BindCommands
 * takes the rows one by one, has Handler or KeyHandler find the event slot by control name, and
 * stores a lambda there that holds the program by reference. When the event comes, the lambda
 * normally goes through RunCommand and Guarded to the command. A row that fits no slot, or one
 * already taken, throws during binding, not when the user first triggers the event.
 */
#include "lookup/CommandMap.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "lookup/CurrentRecord.h"
#include "lookup/Editing.h"
#include "lookup/Memo.h"
#include "lookup/Navigation.h"
#include "lookup/Near.h"
#include "lookup/Reports.h"
#include "lookup/Searching.h"
#include "lookup/Startup.h"
#include "lookup/Utilities.h"
#include "lookup/screen/ListBox.h"

namespace lookup {

namespace {

using enum EventKind;
using enum Replaces;

// The argument types choose the CommandRow constructor: NavigationKeys and NearKeys take a key
// code, so they land in keyCommand, the others in command. A row with no fourth argument reports a
// failure in a message box and asks nothing about edits.
constexpr CommandRow commandMap[] = {
    // frmMain
    {"frmMain", Load, StartUp, OnFailure::EndProgram},
    {"cmdNext", Click, NextRecord, Window},
    {"mnuNext", Click, NextRecord, Window},
    {"CmdPrevious", Click, PreviousRecord, Window},
    {"mnuPrevious", Click, PreviousRecord, Window},
    {"mnuTop", Click, FirstRecord, Window},
    {"mnuBottom", Click, LastRecord, Window},
    {"cmdClear", Click, ClearForm, Window},
    {"mnuClearForm", Click, ClearForm, Window},
    {"cmdMemo", Click, OpenMemoWindow},
    {"mnuAdd", Click, AddRecord},
    {"mnuEdit", Click, UpdateRecord},
    {"mnuConfirmDelete", Click, DeleteRecord},
    {"mnuDataRecordCount", Click, RecordCount},
    {"mnuIndexCity", Click, IndexCity},
    {"mnuIndexState", Click, IndexState},
    {"mnuIndexZip", Click, IndexZip},
    {"mnuSingleRpt", Click, SingleEntryReport},
    {"mnuTableRpt", Click, StateCityTableReport, Window},
    {"mnuReportsStateCounty", Click, StateCountyTableReport, Window},
    {"mnuStateTableRpt", Click, StateTableReport, Window},
    {"mnuReportsAreaCodeTable", Click, AreaCodeTableReport, Window},
    {"mnuReportsNearby", Click, NearbyTableReport},
    {"mnuSearchQuick", Click, QuickSearch, Window},
    {"mnuSearchStateCity", Click, SearchStateCity},
    {"mnuSearchZipCode", Click, SearchZipCode, Window},
    {"mnuSearchState", Click, SearchState, Window},
    {"mnuSearchCity", Click, SearchCity, Window},
    {"mnuSearchStateCounty", Click, SearchStateCounty, Window},
    {"mnuSearchCounty", Click, SearchCounty, Window},
    {"mnuSearchPlaceName", Click, SearchPlaceName, Window},
    {"mnuSearchAreaCode", Click, SearchAreaCode, Window},
    {"mnuSearchNear", Click, NearZipCode},
    {"mnuSearchDistance", Click, DistanceTo},
    {"mnuUtilsEditFieldName", Click, EditUserFieldName},
    {"mnuUtilsReindex", Click, Reindex, Window},
    {"mnuInfoVersion", Click, ProgramVersion},
    {"mnuInfoPrintRegistration", Click, PrintRegistrationForm},
    {"mnuQuit", Click, Quit, Window},
    // The paging keys, in all nine text boxes and all four buttons: each runs a move.
    {"txtCity", KeyDown, NavigationKeys, Window},
    {"txtCountyCode", KeyDown, NavigationKeys, Window},
    {"txtState", KeyDown, NavigationKeys, Window},
    {"txtZipCode", KeyDown, NavigationKeys, Window},
    {"txtAreaCode", KeyDown, NavigationKeys, Window},
    {"txtCounty", KeyDown, NavigationKeys, Window},
    {"txtTax", KeyDown, NavigationKeys, Window},
    {"txtNotes", KeyDown, NavigationKeys, Window},
    {"txtStatus", KeyDown, NavigationKeys, Window},
    {"cmdMemo", KeyDown, NavigationKeys, Window},
    {"cmdClear", KeyDown, NavigationKeys, Window},
    {"CmdPrevious", KeyDown, NavigationKeys, Window},
    {"cmdNext", KeyDown, NavigationKeys, Window},
    {"txtZipCode", Change, ZipCodeChange},
    {"txtTax", Change, TaxChange},
    // frmMemo
    {"frmMemo", Load, MemoLoad},
    {"frmMemo", GotFocus, MemoGotFocus},
    {"txtMemo", Change, MemoChange},
    {"cmdReturn", Click, CloseMemoWindow},
    // frmNear
    {"lstNear", Choose, ChooseNear, Window},
    {"lstNear", KeyDown, NearKeys},
};

// Being noreturn lets the two look-ups below end in this call without returning a reference.
[[noreturn]] void Misbound(const CommandRow& row, std::string_view why) {
    throw std::logic_error("command map: " + std::string(row.control) + ": " + std::string(why));
}

// The handler a row binds: the event of the window, control or menu item it names.
std::function<void()>& Handler(LookupProgram& p, const CommandRow& row) {
    const std::string_view name = row.control;
    // The first match in this order decides, and within a window its own name comes before its
    // controls and those before its menu items. "cmdReturn", for example, is looked for in frmMain
    // before frmMemo.
    for (screen::Form* form : {&p.frmMain.form, &p.frmMemo.form, &p.frmNear.form}) {
        if (form->Name() == name) {
            if (row.event == Load) return form->Load;
            if (row.event == GotFocus) return form->GotFocus;
            Misbound(row, "a window has no such event");
        }
        for (const auto& c : form->Controls()) {
            if (c->Name() != name) continue;
            if (row.event == Click && c->Kind() == screen::ControlKind::CommandButton)
                return c->Click;
            if (row.event == Change && c->Kind() == screen::ControlKind::TextBox) return c->Change;
            // Choose belongs to ListBox, not to the base control; the kind test just before it is
            // what makes the static_cast valid.
            if (row.event == Choose && c->Kind() == screen::ControlKind::ListBox)
                return static_cast<screen::ListBox&>(*c).Choose;
            Misbound(row, "the control has no such event");
        }
        if (screen::MenuItem* item = form->FindMenuItem(name)) {
            if (row.event != Click) Misbound(row, "a menu item has no such event");
            if (!item->items.empty()) Misbound(row, "the item opens a menu");
            return item->Click;
        }
    }
    Misbound(row, "no such window, control or menu item");
}

// Looks at controls only, so a window or menu item name ends in Misbound. A label is passed over
// too, while a list box such as lstNear is accepted.
std::function<void(int&, int&)>& KeyHandler(LookupProgram& p, const CommandRow& row) {
    for (screen::Form* form : {&p.frmMain.form, &p.frmMemo.form, &p.frmNear.form})
        for (const auto& c : form->Controls())
            if (c->Name() == row.control && c->Kind() != screen::ControlKind::Label)
                return c->KeyDown;
    Misbound(row, "no text box or button of that name");
}

// Runs `command`; one that replaces the window asks first about edits it would throw away.
void Guarded(LookupProgram& p, CommandRow::Command command, bool replacesWindow) {
    // The question runs inside RunCommand with the command, so an exception from either is handled
    // the same way.
    if (replacesWindow && !AskToStoreEdits(p)) return;
    command(p);
}

}  // namespace

std::span<const CommandRow> CommandMap() { return commandMap; }

// The windows must already have their controls and menu items, and the program must outlive the
// handlers, which refer to it. A second call for the same program throws at the first row, whose
// slot is then taken.
void BindCommands(LookupProgram& p) {
    for (const CommandRow& row : commandMap) {
        // Both sides must agree: a Click row given NavigationKeys compares false with true and is
        // rejected here, where otherwise its null command would be called at the first click.
        if ((row.event == KeyDown) != (row.keyCommand != nullptr))
            Misbound(row, "KeyDown takes a key command, every other event a command");
        const bool asks = row.replaces == Window;
        if (row.event == KeyDown) {
            auto& handler = KeyHandler(p, row);
            if (handler) Misbound(row, "KeyDown bound twice");
            handler = [&p, pick = row.keyCommand, asks](int& keyCode, int& /*shift*/) {
                const CommandRow::Command command = pick(keyCode);
                if (command == nullptr) return;
                // Cleared through the reference before the command runs, so the key stays consumed
                // even if the user cancels or the command fails. A key without a command has
                // returned above with its code unchanged.
                keyCode = 0;
                RunCommand(p, [&p, command, asks] { Guarded(p, command, asks); });
            };
            continue;
        }
        auto& handler = Handler(p, row);
        if (handler) Misbound(row, "event bound twice");
        // Start-up is called without RunCommand, so its exception passes out to whoever raised
        // Load. Skipping Guarded loses nothing, because the constructor that takes an OnFailure
        // leaves replaces at Nothing.
        if (row.onFailure == OnFailure::EndProgram)
            handler = [&p, command = row.command] { command(p); };
        else
            handler = [&p, command = row.command, asks] {
                RunCommand(p, [&p, command, asks] { Guarded(p, command, asks); });
            };
    }
}

}  // namespace lookup
