/*
 * Builds the main window by filling a screen form with controls and menu items. The constructor
 * first adds the form; the member initializers in the class then call TextBox, Button, Label, Menu
 * and Item, which add to that form, and the constructor body last adjusts a few controls. Since
 * those initializers use `form`, it must stay the first member declared.
 */
#include "lookup/forms/FrmMain.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace forms {

using screen::ControlKind;

namespace {

screen::Form& AddForm(screen::Application& app) {
    screen::Form& form = app.AddForm("frmMain", "QRX Zip Code Database", 1, 7, 22, 67);
    form.backColor = 7;
    form.foreColor = 0;
    return form;
}

}  // namespace

// The members make the controls and menu items in the order they are declared.
FrmMain::FrmMain(screen::Application& app) : form(AddForm(app)) {
    // This body runs after the controls are made, so its settings replace the defaults that Add
    // gave them.
    txtStatus.tabStop = false;
    lblIndex.backColor = 8;
    lblIndex.foreColor = 7;
    // The user field's caption comes from QRX.LBL and is shown as the user typed it: an "&"
    // in it is a character, not an access key.
    lblSalesTax.accessKeys = false;
}

Control& FrmMain::Add(const char* name, ControlKind kind, const char* text, int top, int left,
                      int height, int width, int tabIndex) {
    // The check comes before AddControl, so a repeated name throws without a second control being
    // added.
    for (const auto& c : form.Controls())
        if (c->Name() == name) throw std::logic_error(std::string("frmMain: two controls ") + name);
    Control& c = form.AddControl(name, kind, top, left, height, width, tabIndex);
    c.backColor = 7;
    c.foreColor = 0;
    c.tabStop = kind != ControlKind::Label;
    // A text box takes its initial string as text, a button or label as its caption, where "&" can
    // mark an access key.
    if (kind == ControlKind::TextBox)
        c.SetText(text);
    else
        c.SetCaption(text);
    return c;
}

Control& FrmMain::TextBox(const char* name, const char* text, int top, int left, int height,
                          int width, int tabIndex) {
    return Add(name, ControlKind::TextBox, text, top, left, height, width, tabIndex);
}

Control& FrmMain::Button(const char* name, const char* caption, int top, int left, int height,
                         int width, int tabIndex) {
    return Add(name, ControlKind::CommandButton, caption, top, left, height, width, tabIndex);
}

Control& FrmMain::Label(const char* name, const char* caption, int top, int left, int height,
                        int width, int tabIndex) {
    return Add(name, ControlKind::Label, caption, top, left, height, width, tabIndex);
}

MenuItem& FrmMain::Menu(const char* name, const char* caption) {
    if (form.FindMenuItem(name)) throw std::logic_error(std::string("frmMain: two items ") + name);
    return form.AddMenu(name, caption);
}

MenuItem& FrmMain::Item(MenuItem& parent, const char* name, const char* caption,
                        const char* shortcut) {
    if (form.FindMenuItem(name)) throw std::logic_error(std::string("frmMain: two items ") + name);
    std::string text = caption;
    // Without a shortcut the caption stays as given, with no tab: mnuDelete shows just "&Delete".
    if (shortcut) text += std::string("\t") + shortcut;
    return form.AddMenuItem(parent, name, std::move(text));
}

}  // namespace forms
