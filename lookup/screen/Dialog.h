#pragma once
// The windows of the two modal dialogs, laid out for their texts and centred on the screen.
// The application gives the buttons their meaning and runs the dialog's event loop.

#include <memory>
#include <string_view>

#include "lookup/screen/Form.h"

namespace screen {

// Buttons "cmdOK" (buttons 0), "cmdYes" and "cmdNo" (buttons 4), or those and "cmdCancel"
// (buttons 3), the first one focused.
std::unique_ptr<Form> MakeMessageBox(Application& app, std::string_view message, int buttons,
                                     std::string_view title);
// The text box "txtInput" holding the default, all selected and focused, and the buttons
// "cmdOK" and "cmdCancel".
std::unique_ptr<Form> MakeInputBox(Application& app, std::string_view prompt,
                                   std::string_view title, std::string_view defaultText);

}  // namespace screen
