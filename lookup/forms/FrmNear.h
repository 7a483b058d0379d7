#pragma once
// The near list frmNear: the zip codes within a distance of one, nearest first, over the
// main window. A title line (lblNearTitle) above the list lstNear, whose columns are the
// distance, zip code, city, state, county and the user field. It is modal: while it is shown
// no input reaches frmMain. The lookup program sets the rows and binds the events
// (lookup/Near.h).

#include "lookup/screen/Application.h"
#include "lookup/screen/Form.h"
#include "lookup/screen/ListBox.h"

namespace forms {

struct FrmNear {
    screen::Form& form;
    screen::Control& lblNearTitle;
    screen::ListBox& lstNear;
};

// The list's columns, in the order a row's cells come.
enum NearColumn { NearDistance, NearZip, NearCity, NearState, NearCounty, NearUser };

// Adds frmNear to the application, not loaded and hidden, and returns its controls; no
// event is bound.
FrmNear BuildFrmNear(screen::Application& app);

}  // namespace forms
