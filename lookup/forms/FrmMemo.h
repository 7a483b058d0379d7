#pragma once
// The memo window frmMemo: the multi-line txtMemo with its frame and scroll bar and the
// Return button. It is modal: while it is shown no input reaches frmMain. The lookup
// program binds its commands to the events.

#include "lookup/screen/Application.h"
#include "lookup/screen/Form.h"

namespace forms {

// The most characters a memo holds, as stored (a line break is CR LF, two): the width of
// the MEMO table's MemoText column. Typing stops there.
constexpr std::size_t MemoLength = 16384;

struct FrmMemo {
    screen::Form& form;
    screen::Control &txtMemo, &cmdReturn;
};

// Adds frmMemo to the application, not loaded and hidden, and returns its controls; no event
// is bound.
FrmMemo BuildFrmMemo(screen::Application& app);

}  // namespace forms
