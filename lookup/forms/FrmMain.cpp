#include "lookup/forms/FrmMain.h"

#include <string_view>

namespace forms {

using screen::ControlKind;

namespace {

struct ControlRow {
    const char* name;
    ControlKind kind;
    const char* text;  // caption of labels and buttons, initial text of text boxes
    int top, left, height, width, tabIndex;
};

constexpr auto Box = ControlKind::TextBox;
constexpr auto Button = ControlKind::CommandButton;
constexpr auto Label = ControlKind::Label;

// The record view, in tab-index order.
constexpr ControlRow controlRows[] = {
    {"txtCity", Box, "", 0, 15, 3, 28, 0},
    {"txtCountyCode", Box, "", 2, 15, 3, 36, 1},
    {"txtState", Box, "", 4, 15, 3, 5, 2},
    {"txtZipCode", Box, "  ", 6, 15, 3, 12, 3},
    {"txtAreaCode", Box, "", 6, 40, 3, 7, 4},
    {"txtCounty", Box, "", 9, 15, 3, 28, 5},
    {"txtTax", Box, "", 11, 15, 3, 48, 6},
    {"txtNotes", Box, "", 13, 15, 3, 48, 7},
    {"cmdMemo", Button, "&Memo", 16, 1, 3, 12, 8},
    {"cmdClear", Button, "C&lear", 16, 15, 3, 12, 9},
    {"CmdPrevious", Button, "&Previous", 16, 31, 3, 12, 10},
    {"cmdNext", Button, "&Next", 16, 47, 3, 12, 11},
    {"lblCity", Label, "City:", 1, 0, 1, 12, 12},
    {"lblState", Label, "State:", 5, 0, 1, 12, 13},
    {"lblZip", Label, "Zip Code:", 7, 0, 1, 12, 14},
    {"lblSalesTax", Label, "User:", 12, 0, 1, 12, 15},
    {"lblNotes", Label, "Notes:", 14, 0, 1, 12, 16},
    {"lblCounty", Label, "County:", 10, 0, 1, 12, 17},
    {"lblCounty1", Label, "City/Place:", 3, 0, 1, 12, 18},
    {"txtStatus", Box, "", 0, 52, 3, 12, 19},
    {"lblAreaCode", Label, "Area Code:", 7, 28, 1, 12, 20},
    {"lblIndex", Label, "", 3, 52, 1, 12, 21},
};

struct MenuRow {
    int level;  // 0 bar entry, 1 item, 2 item of a submenu
    const char* name;
    const char* caption;  // text, a tab and the shortcut's name where there is one
};

// The menu tree in the order the items stand in their menus.
constexpr MenuRow menuRows[] = {
    {0, "mnuData", "&Data"},
    {1, "mnuAdd", "&Add\tCtrl+A"},
    {1, "mnuBottom", "&Bottom\tCtrl+B"},
    {1, "mnuClearForm", "&Clear Form\tCtrl+C"},
    {1, "mnuDelete", "&Delete"},
    {2, "mnuConfirmDelete", "Confirm Deletion"},
    {1, "mnuEdit", "&Update\tCtrl+U"},
    {1, "mnuNext", "&Next\tCtrl+N"},
    {1, "mnuPrevious", "&Previous\tCtrl+P"},
    {1, "mnuDataRecordCount", "&Record Count"},
    {1, "mnuTop", "&Top\tCtrl+T"},
    {0, "mnuIndex", "&Index"},
    {1, "mnuIndexCity", "&City"},
    {1, "mnuIndexState", "&State"},
    {1, "mnuIndexZip", "&Zip"},
    {0, "mnuReports", "&Reports"},
    {1, "mnuSingleRpt", "&Single Entry\tCtrl+R"},
    {1, "mnuTableRpt", "S&tate-City Table"},
    {1, "mnuReportsStateCounty", "St&ate-County Table"},
    {1, "mnuStateTableRpt", "Stat&e Table"},
    {1, "mnuReportsAreaCodeTable", "&Area Code Table"},
    {0, "mnuSearch", "&Search"},
    {1, "mnuSearchQuick", "&Quick Search\tCtrl+S"},
    {1, "mnuSearchStateCity", "&State and City"},
    {1, "mnuSearchZipCode", "&Zip Code"},
    {1, "mnuSearchState", "S&tate"},
    {1, "mnuSearchCity", "&City"},
    {1, "mnuSearchStateCounty", "S&tate and County"},
    {1, "mnuSearchCounty", "C&ounty"},
    {1, "mnuSearchPlaceName", "&Place Name\tShift+F1"},
    {1, "mnuSearchAreaCode", "&Area Code"},
    {0, "mnuUtils", "&Utils"},
    {1, "mnuUtilsEditFieldName", "&Edit User Field Name"},
    {1, "mnuUtilsReindex", "&Reindex the Databases"},
    {0, "mnuInfo", "In&fo"},
    {1, "mnuInfoVersion", "&Program Version"},
    {1, "mnuInfoPrintRegistration", "Print &Registration Form"},
    {0, "mnuQuit", "&Quit"},
};

}  // namespace

FrmMain BuildFrmMain(screen::Application& app) {
    screen::Form& form = app.AddForm("frmMain", "QRX Zip Code Database", 1, 7, 22, 67);
    form.backColor = 7;
    form.foreColor = 0;
    for (const ControlRow& row : controlRows) {
        Control& c = form.AddControl(row.name, row.kind, row.top, row.left, row.height, row.width,
                                     row.tabIndex);
        c.backColor = 7;
        c.foreColor = 0;
        c.tabStop = row.kind != Label && std::string_view(row.name) != "txtStatus";
        if (row.kind == Box)
            c.SetText(row.text);
        else
            c.SetCaption(row.text);
    }
    form["lblIndex"].backColor = 8;
    form["lblIndex"].foreColor = 7;
    // The user field's caption comes from QRX.LBL and is shown as the user typed it: an "&"
    // in it is a character, not an access key.
    form["lblSalesTax"].accessKeys = false;

    MenuItem* parents[3] = {nullptr, nullptr, nullptr};
    for (const MenuRow& row : menuRows) {
        parents[row.level] =
            row.level == 0 ? &form.AddMenu(row.name, row.caption)
                           : &form.AddMenuItem(*parents[row.level - 1], row.name, row.caption);
    }

    auto m = [&form](const char* name) -> MenuItem& { return *form.FindMenuItem(name); };
    auto c = [&form](const char* name) -> Control& { return form[name]; };
    return FrmMain{form,
                   c("txtCity"),
                   c("txtCountyCode"),
                   c("txtState"),
                   c("txtZipCode"),
                   c("txtAreaCode"),
                   c("txtCounty"),
                   c("txtTax"),
                   c("txtNotes"),
                   c("cmdMemo"),
                   c("cmdClear"),
                   c("CmdPrevious"),
                   c("cmdNext"),
                   c("lblCity"),
                   c("lblState"),
                   c("lblZip"),
                   c("lblSalesTax"),
                   c("lblNotes"),
                   c("lblCounty"),
                   c("lblCounty1"),
                   c("txtStatus"),
                   c("lblAreaCode"),
                   c("lblIndex"),
                   m("mnuData"),
                   m("mnuAdd"),
                   m("mnuBottom"),
                   m("mnuClearForm"),
                   m("mnuDelete"),
                   m("mnuConfirmDelete"),
                   m("mnuEdit"),
                   m("mnuNext"),
                   m("mnuPrevious"),
                   m("mnuDataRecordCount"),
                   m("mnuTop"),
                   m("mnuIndex"),
                   m("mnuIndexCity"),
                   m("mnuIndexState"),
                   m("mnuIndexZip"),
                   m("mnuReports"),
                   m("mnuSingleRpt"),
                   m("mnuTableRpt"),
                   m("mnuReportsStateCounty"),
                   m("mnuStateTableRpt"),
                   m("mnuReportsAreaCodeTable"),
                   m("mnuSearch"),
                   m("mnuSearchQuick"),
                   m("mnuSearchStateCity"),
                   m("mnuSearchZipCode"),
                   m("mnuSearchState"),
                   m("mnuSearchCity"),
                   m("mnuSearchStateCounty"),
                   m("mnuSearchCounty"),
                   m("mnuSearchPlaceName"),
                   m("mnuSearchAreaCode"),
                   m("mnuUtils"),
                   m("mnuUtilsEditFieldName"),
                   m("mnuUtilsReindex"),
                   m("mnuInfo"),
                   m("mnuInfoVersion"),
                   m("mnuInfoPrintRegistration"),
                   m("mnuQuit")};
}

}  // namespace forms
