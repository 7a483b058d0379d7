#include "lookup/forms/FrmNear.h"

namespace forms {

FrmNear BuildFrmNear(screen::Application& app) {
    // 22 rows by 76 columns at row 2, column 2, like the memo window: the inside is 20 rows
    // by 74 columns, the title line and a framed list of 15 rows under its head.
    screen::Form& form = app.AddForm("frmNear", "Near Zip Code", 2, 2, 22, 76);
    form.backColor = 7;
    form.foreColor = 0;
    form.modal = true;

    screen::Control& title =
        form.AddControl("lblNearTitle", screen::ControlKind::Label, 0, 1, 1, 72, 1);
    title.tabStop = false;
    title.accessKeys = false;  // a zip code's city may hold an "&"
    screen::ListBox& list = form.AddListBox("lstNear", 1, 0, 19, 74, 0);
    list.scrollBar = true;
    // 71 cells: the distance (its head names the unit: Near.cpp sets it), zip code, city,
    // state, county and the rest for the user field.
    list.columns = {{"", 8, true}, {"Zip Code", 10}, {"City", 20},
                    {"St", 2},     {"County", 16},   {"", 0}};
    for (screen::Control* c : {&title, static_cast<screen::Control*>(&list)}) {
        c->backColor = 7;
        c->foreColor = 0;
    }
    return FrmNear{form, title, list};
}

}  // namespace forms
