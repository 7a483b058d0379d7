#pragma once
// The main window frmMain: every control and menu item at its place, with its caption,
// colours and tab order. Each is declared once, as the member that holds it, and made where
// it is declared: the controls in tab-index order, then the menu bar entries, each followed
// by its items in the order they stand in the menu. No event is bound here; the lookup
// program's command map binds them (lookup/CommandMap.cpp).

#include "lookup/screen/Application.h"
#include "lookup/screen/Form.h"

namespace forms {

using screen::Control;
using screen::MenuItem;

struct FrmMain {
    // Adds frmMain to the application with every control and menu item.
    explicit FrmMain(screen::Application& app);

    screen::Form& form;

    // Name, initial text (text box) or caption (button, label), row, column, height, width
    // and tab index. Every text box and button is a tab stop but txtStatus.
    Control& txtCity = TextBox("txtCity", "", 0, 15, 3, 28, 0);
    Control& txtCountyCode = TextBox("txtCountyCode", "", 2, 15, 3, 36, 1);
    Control& txtState = TextBox("txtState", "", 4, 15, 3, 5, 2);
    Control& txtZipCode = TextBox("txtZipCode", "  ", 6, 15, 3, 12, 3);
    Control& txtAreaCode = TextBox("txtAreaCode", "", 6, 40, 3, 7, 4);
    Control& txtCounty = TextBox("txtCounty", "", 9, 15, 3, 28, 5);
    Control& txtTax = TextBox("txtTax", "", 11, 15, 3, 48, 6);
    Control& txtNotes = TextBox("txtNotes", "", 13, 15, 3, 48, 7);
    Control& cmdMemo = Button("cmdMemo", "&Memo", 16, 1, 3, 12, 8);
    Control& cmdClear = Button("cmdClear", "C&lear", 16, 15, 3, 12, 9);
    Control& CmdPrevious = Button("CmdPrevious", "&Previous", 16, 31, 3, 12, 10);
    Control& cmdNext = Button("cmdNext", "&Next", 16, 47, 3, 12, 11);
    Control& lblCity = Label("lblCity", "City:", 1, 0, 1, 12, 12);
    Control& lblState = Label("lblState", "State:", 5, 0, 1, 12, 13);
    Control& lblZip = Label("lblZip", "Zip Code:", 7, 0, 1, 12, 14);
    Control& lblSalesTax = Label("lblSalesTax", "User:", 12, 0, 1, 12, 15);
    Control& lblNotes = Label("lblNotes", "Notes:", 14, 0, 1, 12, 16);
    Control& lblCounty = Label("lblCounty", "County:", 10, 0, 1, 12, 17);
    Control& lblCounty1 = Label("lblCounty1", "City/Place:", 3, 0, 1, 12, 18);
    Control& txtStatus = TextBox("txtStatus", "", 0, 52, 3, 12, 19);
    Control& lblAreaCode = Label("lblAreaCode", "Area Code:", 7, 28, 1, 12, 20);
    Control& lblIndex = Label("lblIndex", "", 3, 52, 1, 12, 21);

    // Name, caption and shortcut key; an item follows the entry or item whose menu holds it.
    MenuItem& mnuData = Menu("mnuData", "&Data");
    MenuItem& mnuAdd = Item(mnuData, "mnuAdd", "&Add", "Ctrl+A");
    MenuItem& mnuBottom = Item(mnuData, "mnuBottom", "&Bottom", "Ctrl+B");
    MenuItem& mnuClearForm = Item(mnuData, "mnuClearForm", "&Clear Form", "Ctrl+C");
    MenuItem& mnuDelete = Item(mnuData, "mnuDelete", "&Delete");
    MenuItem& mnuConfirmDelete = Item(mnuDelete, "mnuConfirmDelete", "Confirm Deletion");
    MenuItem& mnuEdit = Item(mnuData, "mnuEdit", "&Update", "Ctrl+U");
    MenuItem& mnuNext = Item(mnuData, "mnuNext", "&Next", "Ctrl+N");
    MenuItem& mnuPrevious = Item(mnuData, "mnuPrevious", "&Previous", "Ctrl+P");
    MenuItem& mnuDataRecordCount = Item(mnuData, "mnuDataRecordCount", "&Record Count");
    MenuItem& mnuTop = Item(mnuData, "mnuTop", "&Top", "Ctrl+T");

    MenuItem& mnuIndex = Menu("mnuIndex", "&Index");
    MenuItem& mnuIndexCity = Item(mnuIndex, "mnuIndexCity", "&City");
    MenuItem& mnuIndexState = Item(mnuIndex, "mnuIndexState", "&State");
    MenuItem& mnuIndexZip = Item(mnuIndex, "mnuIndexZip", "&Zip");

    MenuItem& mnuReports = Menu("mnuReports", "&Reports");
    MenuItem& mnuSingleRpt = Item(mnuReports, "mnuSingleRpt", "&Single Entry", "Ctrl+R");
    MenuItem& mnuTableRpt = Item(mnuReports, "mnuTableRpt", "S&tate-City Table");
    MenuItem& mnuReportsStateCounty =
        Item(mnuReports, "mnuReportsStateCounty", "St&ate-County Table");
    MenuItem& mnuStateTableRpt = Item(mnuReports, "mnuStateTableRpt", "Stat&e Table");
    MenuItem& mnuReportsAreaCodeTable =
        Item(mnuReports, "mnuReportsAreaCodeTable", "&Area Code Table");
    MenuItem& mnuReportsNearby = Item(mnuReports, "mnuReportsNearby", "&Nearby Table");

    MenuItem& mnuSearch = Menu("mnuSearch", "&Search");
    MenuItem& mnuSearchQuick = Item(mnuSearch, "mnuSearchQuick", "&Quick Search", "Ctrl+S");
    MenuItem& mnuSearchStateCity = Item(mnuSearch, "mnuSearchStateCity", "&State and City");
    MenuItem& mnuSearchZipCode = Item(mnuSearch, "mnuSearchZipCode", "&Zip Code");
    MenuItem& mnuSearchState = Item(mnuSearch, "mnuSearchState", "S&tate");
    MenuItem& mnuSearchCity = Item(mnuSearch, "mnuSearchCity", "&City");
    MenuItem& mnuSearchStateCounty = Item(mnuSearch, "mnuSearchStateCounty", "S&tate and County");
    MenuItem& mnuSearchCounty = Item(mnuSearch, "mnuSearchCounty", "C&ounty");
    MenuItem& mnuSearchPlaceName = Item(mnuSearch, "mnuSearchPlaceName", "&Place Name", "Shift+F1");
    MenuItem& mnuSearchAreaCode = Item(mnuSearch, "mnuSearchAreaCode", "&Area Code");
    MenuItem& mnuSearchNear = Item(mnuSearch, "mnuSearchNear", "&Near Zip Code...");
    MenuItem& mnuSearchDistance = Item(mnuSearch, "mnuSearchDistance", "&Distance To...");

    MenuItem& mnuUtils = Menu("mnuUtils", "&Utils");
    MenuItem& mnuUtilsEditFieldName =
        Item(mnuUtils, "mnuUtilsEditFieldName", "&Edit User Field Name");
    MenuItem& mnuUtilsReindex = Item(mnuUtils, "mnuUtilsReindex", "&Reindex the Databases");

    MenuItem& mnuInfo = Menu("mnuInfo", "In&fo");
    MenuItem& mnuInfoVersion = Item(mnuInfo, "mnuInfoVersion", "&Program Version");
    MenuItem& mnuInfoPrintRegistration =
        Item(mnuInfo, "mnuInfoPrintRegistration", "Print &Registration Form");

    MenuItem& mnuQuit = Menu("mnuQuit", "&Quit");

private:
    // Each adds its control or item to `form`; a name used twice is a mistake in the list
    // above and throws std::logic_error.
    Control& TextBox(const char* name, const char* text, int top, int left, int height, int width,
                     int tabIndex);
    Control& Button(const char* name, const char* caption, int top, int left, int height, int width,
                    int tabIndex);
    Control& Label(const char* name, const char* caption, int top, int left, int height, int width,
                   int tabIndex);
    Control& Add(const char* name, screen::ControlKind kind, const char* text, int top, int left,
                 int height, int width, int tabIndex);
    MenuItem& Menu(const char* name, const char* caption);
    // The caption shows the shortcut's name after a tab ("&Add\tCtrl+A"), which makes it the
    // item's shortcut key.
    MenuItem& Item(MenuItem& parent, const char* name, const char* caption,
                   const char* shortcut = nullptr);
};

// Adds frmMain to the application and returns its controls; no event is bound.
inline FrmMain BuildFrmMain(screen::Application& app) { return FrmMain(app); }

}  // namespace forms
