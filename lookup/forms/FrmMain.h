#pragma once
// The main window frmMain: every control and menu item at its place, with its caption,
// colours and tab order. The lookup program binds its commands to the events.

#include "lookup/screen/Application.h"
#include "lookup/screen/Form.h"

namespace forms {

using screen::Control;
using screen::MenuItem;

struct FrmMain {
    screen::Form& form;
    Control &txtCity, &txtCountyCode, &txtState, &txtZipCode, &txtAreaCode, &txtCounty, &txtTax,
        &txtNotes, &cmdMemo, &cmdClear, &CmdPrevious, &cmdNext, &lblCity, &lblState, &lblZip,
        &lblSalesTax, &lblNotes, &lblCounty, &lblCounty1, &txtStatus, &lblAreaCode, &lblIndex;
    MenuItem &mnuData, &mnuAdd, &mnuBottom, &mnuClearForm, &mnuDelete, &mnuConfirmDelete, &mnuEdit,
        &mnuNext, &mnuPrevious, &mnuDataRecordCount, &mnuTop;
    MenuItem &mnuIndex, &mnuIndexCity, &mnuIndexState, &mnuIndexZip;
    MenuItem &mnuReports, &mnuSingleRpt, &mnuTableRpt, &mnuReportsStateCounty, &mnuStateTableRpt,
        &mnuReportsAreaCodeTable;
    MenuItem &mnuSearch, &mnuSearchQuick, &mnuSearchStateCity, &mnuSearchZipCode, &mnuSearchState,
        &mnuSearchCity, &mnuSearchStateCounty, &mnuSearchCounty, &mnuSearchPlaceName,
        &mnuSearchAreaCode;
    MenuItem &mnuUtils, &mnuUtilsEditFieldName, &mnuUtilsReindex;
    MenuItem &mnuInfo, &mnuInfoVersion, &mnuInfoPrintRegistration;
    MenuItem& mnuQuit;
};

// Adds frmMain to the application and returns its controls; no event is bound.
FrmMain BuildFrmMain(screen::Application& app);

}  // namespace forms
