/*
 * Builds a form's control list and menu tree and tracks its visibility and focus. Controls and
 * menu items are owned through unique_ptr, so the references handed out stay valid while the
 * vectors grow. Show runs Load once, then hands activation to the application, and Hide reports
 * back to it. Focus changes go through FocusControl, which ends the old box's selection before the
 * new control's handler runs.
 */
#include "lookup/screen/Form.h"

#include <algorithm>
#include <stdexcept>

#include "lookup/screen/Application.h"
#include "lookup/screen/ListBox.h"

namespace screen {

namespace {

// Depth first, each item before its submenu, so with duplicate names the first in menu order wins.
MenuItem* Find(const std::vector<std::unique_ptr<MenuItem>>& items, std::string_view name) {
    for (const auto& item : items) {
        if (item->name == name) return item.get();
        if (MenuItem* found = Find(item->items, name)) return found;
    }
    return nullptr;
}

std::unique_ptr<MenuItem> MakeItem(std::string name, std::string caption) {
    auto item = std::make_unique<MenuItem>();
    item->name = std::move(name);
    std::size_t tab = caption.find('\t');
    if (tab != std::string::npos) {
        // For "&Add\tCtrl+A" the tab is at 4, so "Ctrl+A" is parsed, giving key 65 and shift 2.
        auto [code, shift] = ParseShortcut(std::string_view(caption).substr(tab + 1));
        item->shortcutKey = code;
        item->shortcutShift = shift;
    }
    // Moved only now, because the view parsed above points into this string.
    item->caption = std::move(caption);
    return item;
}

}  // namespace

Form::Form(Application& app, std::string name, std::string caption_, int top_, int left_,
           int height_, int width_)
    : caption(std::move(caption_)),
      top(top_),
      left(left_),
      height(height_),
      width(width_),
      app_(&app),
      name_(std::move(name)) {}

Control& Form::AddControl(std::string name, ControlKind kind, int top_, int left_, int height_,
                          int width_, int tabIndex) {
    controls_.push_back(std::make_unique<Control>(*this, std::move(name), kind, top_, left_,
                                                  height_, width_, tabIndex));
    return *controls_.back();
}

ListBox& Form::AddListBox(std::string name, int top_, int left_, int height_, int width_,
                          int tabIndex) {
    auto list =
        std::make_unique<ListBox>(*this, std::move(name), top_, left_, height_, width_, tabIndex);
    // Taken before the move empties `list`; the box itself stays where it is on the heap.
    ListBox& added = *list;
    controls_.push_back(std::move(list));
    return added;
}

Control& Form::operator[](std::string_view name) const {
    for (const auto& c : controls_)
        if (c->Name() == name) return *c;
    throw std::out_of_range("form " + name_ + " has no control " + std::string(name));
}

MenuItem& Form::AddMenu(std::string name, std::string caption_) {
    menuBar_.push_back(MakeItem(std::move(name), std::move(caption_)));
    return *menuBar_.back();
}

MenuItem& Form::AddMenuItem(MenuItem& parent, std::string name, std::string caption_) {
    parent.items.push_back(MakeItem(std::move(name), std::move(caption_)));
    return *parent.items.back();
}

MenuItem* Form::FindMenuItem(std::string_view name) const { return Find(menuBar_, name); }

void Form::Show() {
    if (!loaded_) {
        // Loaded before Load runs, so that a Show inside Load does not load again.
        loaded_ = true;
        if (Load) Load();
    }
    visible_ = true;
    app_->Activate(*this);
}

void Form::Hide() {
    // A second Hide does not notify the application again.
    if (!visible_) return;
    visible_ = false;
    app_->Hidden(*this);
}

void Form::Print(std::string_view line) { printed_.emplace_back(line); }

void Form::FocusControl(Control* control) {
    if (control == nullptr || control->Kind() == ControlKind::Label || control == focused_) return;
    // Only the box with the focus shows a selection.
    if (focused_) focused_->selectedAll_ = false;
    // Set before GotFocus runs, so the handler sees the new focus and may move it on; the nested
    // call's choice then stands.
    focused_ = control;
    if (control->GotFocus) control->GotFocus();
}

std::vector<Control*> Form::TabStops() const {
    std::vector<Control*> stops;
    for (const auto& c : controls_)
        if (c->tabStop && c->Kind() != ControlKind::Label) stops.push_back(c.get());
    // Stable, so controls with equal tab indexes keep the order they were added: A=2, B=1, C=1
    // gives B, C, A.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Control* a, const Control* b) { return a->tabIndex < b->tabIndex; });
    return stops;
}

}  // namespace screen
