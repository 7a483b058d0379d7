#include "lookup/forms/FrmMemo.h"

namespace forms {

using screen::Control;
using screen::ControlKind;

FrmMemo BuildFrmMemo(screen::Application& app) {
    // 22 rows by 76 columns at row 2, column 2, frame and title included; no menu bar, so
    // the inside (20 by 74 from row 3, column 3) holds exactly the two controls.
    screen::Form& form = app.AddForm("frmMemo", "Memo", 2, 2, 22, 76);
    form.backColor = 7;
    form.foreColor = 0;
    form.modal = true;

    Control& txtMemo = form.AddControl("txtMemo", ControlKind::TextBox, 0, 0, 17, 73, 0);
    txtMemo.multiLine = true;
    txtMemo.scrollBar = true;
    txtMemo.maxLength = MemoLength;
    Control& cmdReturn = form.AddControl("cmdReturn", ControlKind::CommandButton, 17, 60, 3, 12, 1);
    cmdReturn.SetCaption("&Return");
    for (Control* c : {&txtMemo, &cmdReturn}) {
        c->backColor = 7;
        c->foreColor = 0;
    }
    return FrmMemo{form, txtMemo, cmdReturn};
}

}  // namespace forms
