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

constexpr CommandRow commandMap[] = {
    // frmMain
    {"frmMain", Load, StartUp, OnFailure::EndProgram},
    {"cmdNext", Click, NextRecord},
    {"mnuNext", Click, NextRecord},
    {"CmdPrevious", Click, PreviousRecord},
    {"mnuPrevious", Click, PreviousRecord},
    {"mnuTop", Click, FirstRecord},
    {"mnuBottom", Click, LastRecord},
    {"cmdClear", Click, ClearForm},
    {"mnuClearForm", Click, ClearForm},
    {"cmdMemo", Click, OpenMemoWindow},
    {"mnuAdd", Click, AddRecord},
    {"mnuEdit", Click, UpdateRecord},
    {"mnuConfirmDelete", Click, DeleteRecord},
    {"mnuDataRecordCount", Click, RecordCount},
    {"mnuIndexCity", Click, IndexCity},
    {"mnuIndexState", Click, IndexState},
    {"mnuIndexZip", Click, IndexZip},
    {"mnuSingleRpt", Click, SingleEntryReport},
    {"mnuTableRpt", Click, StateCityTableReport},
    {"mnuReportsStateCounty", Click, StateCountyTableReport},
    {"mnuStateTableRpt", Click, StateTableReport},
    {"mnuReportsAreaCodeTable", Click, AreaCodeTableReport},
    {"mnuReportsNearby", Click, NearbyTableReport},
    {"mnuSearchQuick", Click, QuickSearch},
    {"mnuSearchStateCity", Click, SearchStateCity},
    {"mnuSearchZipCode", Click, SearchZipCode},
    {"mnuSearchState", Click, SearchState},
    {"mnuSearchCity", Click, SearchCity},
    {"mnuSearchStateCounty", Click, SearchStateCounty},
    {"mnuSearchCounty", Click, SearchCounty},
    {"mnuSearchPlaceName", Click, SearchPlaceName},
    {"mnuSearchAreaCode", Click, SearchAreaCode},
    {"mnuSearchNear", Click, NearZipCode},
    {"mnuSearchDistance", Click, DistanceTo},
    {"mnuUtilsEditFieldName", Click, EditUserFieldName},
    {"mnuUtilsReindex", Click, Reindex},
    {"mnuInfoVersion", Click, ProgramVersion},
    {"mnuInfoPrintRegistration", Click, PrintRegistrationForm},
    {"mnuQuit", Click, Quit},
    // The paging keys, in all nine text boxes and all four buttons.
    {"txtCity", KeyDown, NavigationKeys},
    {"txtCountyCode", KeyDown, NavigationKeys},
    {"txtState", KeyDown, NavigationKeys},
    {"txtZipCode", KeyDown, NavigationKeys},
    {"txtAreaCode", KeyDown, NavigationKeys},
    {"txtCounty", KeyDown, NavigationKeys},
    {"txtTax", KeyDown, NavigationKeys},
    {"txtNotes", KeyDown, NavigationKeys},
    {"txtStatus", KeyDown, NavigationKeys},
    {"cmdMemo", KeyDown, NavigationKeys},
    {"cmdClear", KeyDown, NavigationKeys},
    {"CmdPrevious", KeyDown, NavigationKeys},
    {"cmdNext", KeyDown, NavigationKeys},
    {"txtZipCode", Change, ZipCodeChange},
    {"txtTax", Change, TaxChange},
    // frmMemo
    {"frmMemo", Load, MemoLoad},
    {"frmMemo", GotFocus, MemoGotFocus},
    {"txtMemo", Change, MemoChange},
    {"cmdReturn", Click, CloseMemoWindow},
    // frmNear
    {"lstNear", Choose, ChooseNear},
    {"lstNear", KeyDown, NearKeys},
};

[[noreturn]] void Misbound(const CommandRow& row, std::string_view why) {
    throw std::logic_error("command map: " + std::string(row.control) + ": " + std::string(why));
}

// The handler a row binds: the event of the window, control or menu item it names.
std::function<void()>& Handler(LookupProgram& p, const CommandRow& row) {
    const std::string_view name = row.control;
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

std::function<void(int&, int&)>& KeyHandler(LookupProgram& p, const CommandRow& row) {
    for (screen::Form* form : {&p.frmMain.form, &p.frmMemo.form, &p.frmNear.form})
        for (const auto& c : form->Controls())
            if (c->Name() == row.control && c->Kind() != screen::ControlKind::Label)
                return c->KeyDown;
    Misbound(row, "no text box or button of that name");
}

}  // namespace

std::span<const CommandRow> CommandMap() { return commandMap; }

void BindCommands(LookupProgram& p) {
    for (const CommandRow& row : commandMap) {
        if ((row.event == KeyDown) != (row.keyCommand != nullptr))
            Misbound(row, "KeyDown takes a key command, every other event a command");
        if (row.event == KeyDown) {
            auto& handler = KeyHandler(p, row);
            if (handler) Misbound(row, "KeyDown bound twice");
            handler = KeyCommand(p, row.keyCommand);
            continue;
        }
        auto& handler = Handler(p, row);
        if (handler) Misbound(row, "event bound twice");
        if (row.onFailure == OnFailure::EndProgram)
            handler = [&p, command = row.command] { command(p); };
        else
            handler = Command(p, row.command);
    }
}

}  // namespace lookup
