#include "lookup/screen/Application.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "base/Utf8.h"
#include "lookup/screen/Dialog.h"
#include "lookup/screen/Layout.h"
#include "lookup/screen/ListBox.h"
#include "lookup/screen/TextLayout.h"
#include "lookup/screen/View.h"

namespace screen {

namespace {

// The letter of a key as access keys are compared: upper case, 0 for no character.
char32_t UpperLetter(int keyCode, char32_t ch) {
    if ((keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9'))
        return static_cast<char32_t>(keyCode);
    return ch > U' ' ? base::utf8::UpperLatin1(ch) : 0;
}
char32_t UpperLetter(const Event& e) { return UpperLetter(e.keyCode, e.ch); }

const MenuItem* FindShortcut(const MenuList& items, int code, int shift) {
    for (const auto& item : items) {
        if (item->shortcutKey != 0 && item->shortcutKey == code && item->shortcutShift == shift)
            return item.get();
        if (const MenuItem* found = FindShortcut(item->items, code, shift)) return found;
    }
    return nullptr;
}

}  // namespace

// A modal dialog on top of the forms: Enter and Escape have a meaning of their own.
struct Dialog {
    std::unique_ptr<Form> form;
    std::function<void()> enter;   // Enter where the focused control does not use it
    std::function<void()> escape;  // Escape: cancel
};

struct Application::Impl {
    Application& app;
    View& view;
    std::vector<std::unique_ptr<Form>> forms;
    std::vector<Form*> zorder;    // visible program forms, bottom to top
    std::vector<Dialog> dialogs;  // open modal dialogs, innermost last
    Form* active = nullptr;       // the active program form
    std::vector<int> menu;        // see MenuPath
    bool quitting = false;
    bool inputEnded = false;
    bool overwrite = false;
    std::function<void()> idle;
    std::chrono::milliseconds refreshInterval = kRefreshInterval;
    std::chrono::steady_clock::time_point lastPaint{};

    Impl(Application& a, View& v) : app(a), view(v) {}

    // The topmost visible modal form, or null.
    Form* Modal() const {
        for (auto it = zorder.rbegin(); it != zorder.rend(); ++it)
            if ((*it)->modal) return *it;
        return nullptr;
    }

    void Paint() {
        view.Render(app);
        lastPaint = std::chrono::steady_clock::now();
    }

    Form* Target() const {
        if (!dialogs.empty()) return dialogs.back().form.get();
        if (Form* modal = Modal()) return modal;
        return active;
    }

    // The event loop, the whole of it: draw, take an event, handle it, until `done`, Quit or
    // the end of input. Events that are already there (a paste) are handled first and drawn
    // once; the idle hook runs only before a real wait.
    void Loop(const bool& done) {
        while (!done && !quitting && !inputEnded) {
            if (!view.InputPending()) {
                Paint();
                if (idle) idle();
            }
            Event e = view.NextEvent();
            app.Dispatch(e);
        }
    }

    void Press(Control& button) {
        button.SetFocus();
        if (button.Click) button.Click();
    }

    void Choose(const MenuItem& item) {
        menu.clear();
        if (item.Click) item.Click();
    }

    void OpenBar(Form& form, int entry) {
        const MenuItem& item = *form.MenuBar().at(entry);
        if (item.items.empty())
            Choose(item);
        else
            menu = {entry, 0};
    }

    // Moves the focus along the tab stops, forwards (1) or backwards (-1), wrapping round.
    // A one-line text box reached this way has its text selected, so that typing replaces
    // it; a multi-line box selects nothing.
    void MoveFocus(Form& form, int direction) {
        std::vector<Control*> stops = form.TabStops();
        if (stops.empty()) return;
        int n = static_cast<int>(stops.size());
        auto at = std::find(stops.begin(), stops.end(), form.Focused());
        int next = at == stops.end() ? (direction > 0 ? 0 : n - 1)
                                     : (static_cast<int>(at - stops.begin()) + direction + n) % n;
        Control& control = *stops[next];
        form.FocusControl(&control);
        if (control.Kind() == ControlKind::TextBox && !control.multiLine && control.HasFocus())
            control.SelectAll();
    }

    Control* ButtonFor(const Form& form, char32_t letter) const {
        if (letter == 0) return nullptr;
        for (const auto& c : form.Controls())
            if (c->Kind() == ControlKind::CommandButton &&
                ParseCaption(c->Caption(), c->accessKeys).accessKey == letter)
                return c.get();
        return nullptr;
    }

    int BarEntryFor(const Form& form, char32_t letter) const {
        if (letter == 0) return -1;
        const auto& bar = form.MenuBar();
        for (std::size_t i = 0; i < bar.size(); ++i)
            if (ParseCaption(bar[i]->caption).accessKey == letter) return static_cast<int>(i);
        return -1;
    }

    void MenuKey(Form& form, const Event& e) {
        const auto& bar = form.MenuBar();
        const int entries = static_cast<int>(bar.size());
        const bool alt = (e.shift & AltMask) != 0, ctrl = (e.shift & CtrlMask) != 0;
        auto reopen = [&](int entry) {
            entry = (entry + entries) % entries;
            if (menu.size() >= 2 && !bar[entry]->items.empty())
                menu = {entry, 0};
            else
                menu = {entry};
        };
        if (const MenuItem* item = FindShortcut(bar, e.keyCode, e.shift); item && e.keyCode) {
            Choose(*item);
            return;
        }
        // Ctrl+Alt+letter is no access key; the terminal also reports Escape followed at once
        // by Tab or Enter that way.
        if (alt && !ctrl) {
            int entry = BarEntryFor(form, UpperLetter(e));
            if (entry >= 0) OpenBar(form, entry);
            return;
        }
        const std::size_t level = menu.size() - 1;  // the innermost open list, 0: none
        const MenuList* list = level > 0 ? &MenuListAt(form, menu, level) : nullptr;
        const int count = list ? static_cast<int>(list->size()) : 0;
        switch (e.keyCode) {
            case key::Escape:
                menu.pop_back();
                return;
            case key::F10:
                menu.clear();
                return;
            case key::Left:
                if (level >= 2)
                    menu.pop_back();
                else
                    reopen(menu[0] - 1);
                return;
            case key::Right:
                if (list && !(*list)[menu.back()]->items.empty())
                    menu.push_back(0);
                else
                    reopen(menu[0] + 1);
                return;
            case key::Up:
                if (list) menu.back() = (menu.back() - 1 + count) % count;
                return;
            case key::Down:
                if (list)
                    menu.back() = (menu.back() + 1) % count;
                else if (!bar[menu[0]]->items.empty())
                    menu.push_back(0);
                return;
            case key::Enter:
            case key::Space:
                if (!list)
                    OpenBar(form, menu[0]);
                else if (!(*list)[menu.back()]->items.empty())
                    menu.push_back(0);
                else
                    Choose(*(*list)[menu.back()]);
                return;
            default:
                break;
        }
        const char32_t letter = ctrl ? 0 : UpperLetter(e);
        if (!list && letter == 0) {
            // Only the bar is selected (F10, or Escape out of a list), which shows little more
            // than a highlight: a key it has no use for (Page Down, Home, Tab, ...) closes it
            // and reaches the form as if the menu had not been opened, rather than vanish.
            // Letters stay with the bar, so that a mistyped access letter types nothing.
            menu.clear();
            Key(form, e);
            return;
        }
        if (letter == 0) return;
        if (!list) {
            int entry = BarEntryFor(form, letter);
            if (entry >= 0) OpenBar(form, entry);
            return;
        }
        // Access letters of the innermost list: one match is chosen; with several the
        // highlight moves to the next of them.
        std::vector<int> matches;
        for (int i = 0; i < count; ++i) {
            std::string_view caption = (*list)[i]->caption;
            if (ParseCaption(caption.substr(0, caption.find('\t'))).accessKey == letter)
                matches.push_back(i);
        }
        if (matches.size() == 1) {
            menu.back() = matches[0];
            if ((*list)[matches[0]]->items.empty())
                Choose(*(*list)[matches[0]]);
            else
                menu.push_back(0);
        } else if (!matches.empty()) {
            auto next = std::upper_bound(matches.begin(), matches.end(), menu.back());
            menu.back() = next == matches.end() ? matches.front() : *next;
        }
    }

    void Key(Form& form, const Event& e) {
        int code = e.keyCode, shift = e.shift;
        char32_t ch = e.ch;
        const bool alt = (shift & AltMask) != 0, ctrl = (shift & CtrlMask) != 0;
        const bool inDialog = !dialogs.empty();
        if (!menu.empty() && !inDialog) {
            MenuKey(form, e);
            return;
        }
        if (code == key::Tab && !alt && !ctrl) {
            MoveFocus(form, (shift & ShiftMask) ? -1 : 1);
            return;
        }
        if (code == key::F10 && shift == 0 && !form.MenuBar().empty()) {
            menu = {0};
            return;
        }
        if (alt && !ctrl) {
            char32_t letter = UpperLetter(e);
            int entry = BarEntryFor(form, letter);
            if (entry >= 0) {
                OpenBar(form, entry);
                return;
            }
            if (Control* button = ButtonFor(form, letter)) {
                Press(*button);
                return;
            }
            // Alt with a key that opens nothing (Alt+End) reaches the control as the key.
            if (letter != 0) return;
        }
        if (code != 0) {
            if (const MenuItem* item = FindShortcut(form.MenuBar(), code, shift)) {
                Choose(*item);
                return;
            }
        }
        Control* control = form.Focused();
        if (control == nullptr) return;
        // A character without a key code (punctuation, accented letters) has nothing to
        // report to KeyDown and goes straight to the control.
        if (control->KeyDown && code != 0) {
            control->KeyDown(code, shift);
            if (code == 0) return;
            if (code != e.keyCode) ch = 0;  // the handler made it another key
        }
        if (control->Kind() == ControlKind::TextBox) {
            if (code == key::Insert && shift == 0) {
                overwrite = !overwrite;
                return;
            }
            if (control->EditKey(code, shift, ch, overwrite)) return;
        } else if (control->Kind() == ControlKind::ListBox) {
            if (static_cast<ListBox&>(*control).ListKey(code, shift)) return;
        } else if (control->Kind() == ControlKind::CommandButton && !ctrl) {
            if (code == key::Enter || code == key::Space) {
                Press(*control);
                return;
            }
            if (inDialog && (code == key::Left || code == key::Right)) {
                MoveFocus(form, code == key::Right ? 1 : -1);
                return;
            }
            if (Control* button = ButtonFor(form, UpperLetter(code, ch))) {
                Press(*button);
                return;
            }
        }
        if (inDialog) {
            Dialog& dialog = dialogs.back();
            if (code == key::Enter && dialog.enter) dialog.enter();
            if (code == key::Escape && dialog.escape) dialog.escape();
        }
    }

    // A click inside a form: the menu bar, a button, a text box or a list (`clicks` 2: the
    // second of a double click).
    void ClickForm(Form& form, int row, int column, int clicks) {
        std::vector<Rect> entries = MenuBarRects(form);
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].Contains(row, column)) {
                OpenBar(form, static_cast<int>(i));
                return;
            }
        // Boxes one above the other share a frame row: the box whose text row was hit wins,
        // otherwise the one added last.
        Control* hit = nullptr;
        for (const auto& c : form.Controls()) {
            if (c->Kind() == ControlKind::Label) continue;
            Rect r = ScreenRectOf(form, *c);
            if (!r.Contains(row, column)) continue;
            if (hit == nullptr || row == r.top + r.height / 2) hit = c.get();
        }
        if (hit == nullptr) return;
        if (hit->Kind() == ControlKind::CommandButton) {
            Press(*hit);
            return;
        }
        form.FocusControl(hit);
        Rect r = ScreenRectOf(form, *hit);
        if (hit->Kind() == ControlKind::ListBox) {
            static_cast<ListBox&>(*hit).ClickAt(row - r.top, column - r.left, clicks);
            return;
        }
        const int frame = hit->height >= 3 ? 1 : 0;
        const int x = column - r.left - frame, y = row - r.top - frame;
        if (x < 0 || y < 0 || y >= hit->TextRows()) return;
        if (hit->multiLine && hit->scrollBar && x >= hit->TextColumns()) {
            hit->EditKey(y < hit->TextRows() / 2 ? key::PageUp : key::PageDown, 0, 0, false);
            return;
        }
        if (x >= hit->TextColumns()) return;
        const std::u32string& text = hit->Chars();
        if (!hit->multiLine) {
            hit->SetCursorPos(CharAtCell(text, hit->FirstShown(), x));
            return;
        }
        const std::vector<TextLine>& lines = hit->Lines();
        std::size_t line = hit->FirstShown() + y;
        if (line >= lines.size()) line = lines.size() - 1;
        std::size_t end = lines[line].start + lines[line].length -
                          (lines[line].wrapped && lines[line].length ? 1 : 0);
        hit->SetCursorPos(std::min(CharAtCell(text, lines[line].start, x), end));
    }

    void MenuMouse(Form& form, int row, int column) {
        for (std::size_t level = menu.size() - 1; level >= 1; --level) {
            Rect r = MenuListRect(form, menu, level);
            if (!r.Contains(row, column)) continue;
            const MenuList& list = MenuListAt(form, menu, level);
            int i = row - r.top - 1;
            if (i < 0 || i >= static_cast<int>(list.size())) return;  // the frame
            menu.resize(level + 1);
            menu[level] = i;
            if (list[i]->items.empty())
                Choose(*list[i]);
            else
                menu.push_back(0);
            return;
        }
        std::vector<Rect> entries = MenuBarRects(form);
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].Contains(row, column)) {
                if (menu.size() >= 2 && menu[0] == static_cast<int>(i))
                    menu.clear();
                else
                    OpenBar(form, static_cast<int>(i));
                return;
            }
        menu.clear();  // a click elsewhere closes the menu and does nothing else
    }

    // The wheel scrolls the list under the pointer, in the form that takes input or, with
    // none above the others, the topmost form there; it opens, activates and focuses nothing.
    void Wheel(const Event& e) {
        if (!menu.empty()) return;
        Form* form = !dialogs.empty() ? dialogs.back().form.get() : Modal();
        for (auto it = zorder.rbegin(); form == nullptr && it != zorder.rend(); ++it)
            if (Rect{(*it)->top, (*it)->left, (*it)->height, (*it)->width}.Contains(e.row,
                                                                                    e.column))
                form = *it;
        if (form == nullptr) return;
        for (const auto& c : form->Controls())
            if (c->Kind() == ControlKind::ListBox &&
                ScreenRectOf(*form, *c).Contains(e.row, e.column)) {
                static_cast<ListBox&>(*c).ScrollBy(e.wheel);
                return;
            }
    }

    void Mouse(const Event& e) {
        if (e.wheel != 0) {
            Wheel(e);
            return;
        }
        // A dialog or a modal form takes every click; one outside it does nothing.
        Form* only = !dialogs.empty() ? dialogs.back().form.get() : Modal();
        if (only) {
            if (!Rect{only->top, only->left, only->height, only->width}.Contains(e.row, e.column))
                return;
            if (dialogs.empty() && only != active) only->Show();
            ClickForm(*only, e.row, e.column, e.clicks);
            return;
        }
        if (!menu.empty() && active) {
            MenuMouse(*active, e.row, e.column);
            return;
        }
        for (auto it = zorder.rbegin(); it != zorder.rend(); ++it) {
            Form& form = **it;
            if (!Rect{form.top, form.left, form.height, form.width}.Contains(e.row, e.column))
                continue;
            if (&form != active) form.Show();
            ClickForm(form, e.row, e.column, e.clicks);
            return;
        }
    }

    // Opens a dialog and runs events until `done` is set (or Quit, or the end of input).
    void RunDialog(Dialog dialog, const bool& done) {
        menu.clear();
        dialog.form->loaded_ = true;
        dialog.form->visible_ = true;
        dialogs.push_back(std::move(dialog));
        struct Pop {
            std::vector<Dialog>& dialogs;
            ~Pop() { dialogs.pop_back(); }
        } pop{dialogs};
        // A dialog reads input of its own even after an outer loop has seen the end (tests
        // call dialogs directly); when input has ended it is answered as cancelled at once.
        inputEnded = false;
        Loop(done);
    }
};

Application::Application(View& view) : impl_(std::make_unique<Impl>(*this, view)) {}
Application::~Application() = default;

Form& Application::AddForm(std::string name, std::string caption, int top, int left, int height,
                           int width) {
    impl_->forms.push_back(std::make_unique<Form>(*this, std::move(name), std::move(caption), top,
                                                  left, height, width));
    return *impl_->forms.back();
}

Form& Application::GetForm(std::string_view name) const {
    for (const auto& f : impl_->forms)
        if (f->Name() == name) return *f;
    throw std::out_of_range("no form " + std::string(name));
}

void Application::Run(Form& start) {
    impl_->inputEnded = false;
    start.Show();
    const bool never = false;
    impl_->Loop(never);
}

void Application::Quit() { impl_->quitting = true; }
bool Application::Quitting() const { return impl_->quitting; }
void Application::SetIdle(std::function<void()> idle) { impl_->idle = std::move(idle); }

void Application::Refresh() {
    if (RefreshDue()) impl_->Paint();
}

bool Application::RefreshDue() const {
    return std::chrono::steady_clock::now() - impl_->lastPaint >= impl_->refreshInterval;
}

void Application::RefreshNow() { impl_->Paint(); }

bool Application::StopRequested() {
    bool stop = false;
    while (!stop && impl_->view.InputPending()) {
        const Event e = impl_->view.NextEvent();
        if (e.type == Event::Type::End) {
            impl_->inputEnded = true;
            stop = true;
        } else if (e.type == Event::Type::Key) {
            stop = (e.keyCode == key::Escape && e.shift == 0) ||
                   (e.keyCode == 'C' && e.shift == CtrlMask);
        }
    }
    return stop;
}

void Application::SetRefreshInterval(std::chrono::milliseconds interval) {
    impl_->refreshInterval = interval;
}

int Application::MessageBox(std::string_view message, int buttons, std::string_view title) {
    const bool yesNo = buttons == MbYesNo || buttons == MbYesNoCancel;
    // Escape, Quit and the end of input answer Cancel, where there is one, else No (or OK).
    const int escape = buttons == MbYesNoCancel ? IdCancel : yesNo ? IdNo : IdOk;
    int result = escape;
    bool done = false;
    Dialog dialog{MakeMessageBox(*this, message, buttons, title), nullptr, nullptr};
    auto answer = [&result, &done](int id) {
        return [&result, &done, id] {
            result = id;
            done = true;
        };
    };
    if (yesNo) {
        (*dialog.form)["cmdYes"].Click = answer(IdYes);
        (*dialog.form)["cmdNo"].Click = answer(IdNo);
        if (buttons == MbYesNoCancel) (*dialog.form)["cmdCancel"].Click = answer(IdCancel);
        dialog.escape = answer(escape);
    } else {
        (*dialog.form)["cmdOK"].Click = answer(IdOk);
        dialog.escape = answer(IdOk);
    }
    impl_->RunDialog(std::move(dialog), done);
    return result;
}

std::string Application::InputBox(std::string_view prompt, std::string_view title,
                                  std::string_view defaultText) {
    std::string result;
    bool done = false;
    Dialog dialog{MakeInputBox(*this, prompt, title, defaultText), nullptr, nullptr};
    Form& form = *dialog.form;
    auto ok = [&result, &done, &form] {
        result = form["txtInput"].Text();
        done = true;
    };
    auto cancel = [&result, &done] {
        result.clear();
        done = true;
    };
    form["cmdOK"].Click = ok;
    form["cmdCancel"].Click = cancel;
    dialog.enter = ok;
    dialog.escape = cancel;
    impl_->RunDialog(std::move(dialog), done);
    return done ? result : std::string();
}

void Application::Dispatch(const Event& event) {
    switch (event.type) {
        case Event::Type::End:
            impl_->inputEnded = true;
            return;
        case Event::Type::Resize:
            return;  // the next Render draws for the new size
        case Event::Type::None:
            return;
        case Event::Type::Mouse:
            impl_->Mouse(event);
            return;
        case Event::Type::Key:
            if (Form* form = impl_->Target()) {
                // Ctrl+Z suspends, unless a menu item of the form has it for its shortcut.
                if (event.keyCode == 'Z' && event.shift == CtrlMask &&
                    FindShortcut(form->MenuBar(), 'Z', CtrlMask) == nullptr) {
                    impl_->view.Suspend();
                    return;
                }
                impl_->Key(*form, event);
            }
            return;
    }
}

void Application::Bell() { impl_->view.Bell(); }

Form* Application::ActiveForm() const { return impl_->Target(); }
View& Application::GetView() const { return impl_->view; }

std::vector<const Form*> Application::ZOrder() const {
    std::vector<const Form*> forms(impl_->zorder.begin(), impl_->zorder.end());
    for (const Dialog& d : impl_->dialogs) forms.push_back(d.form.get());
    return forms;
}

const std::vector<int>& Application::MenuPath() const { return impl_->menu; }
bool Application::Overwrite() const { return impl_->overwrite; }

void Application::Activate(Form& form) {
    auto& z = impl_->zorder;
    z.erase(std::remove(z.begin(), z.end(), &form), z.end());
    if (Form* modal = impl_->Modal(); modal && !form.modal) {
        // Shown below the modal form, which keeps the input; it becomes active once the
        // modal form is hidden.
        z.insert(std::find(z.begin(), z.end(), modal), &form);
        return;
    }
    z.push_back(&form);
    if (impl_->active != &form) impl_->menu.clear();
    impl_->active = &form;
    if (form.Focused() == nullptr) {
        std::vector<Control*> stops = form.TabStops();
        if (!stops.empty()) form.FocusControl(stops.front());
    }
    if (form.GotFocus) form.GotFocus();
}

void Application::Hidden(Form& form) {
    auto& z = impl_->zorder;
    z.erase(std::remove(z.begin(), z.end(), &form), z.end());
    if (impl_->active == &form) {
        impl_->active = z.empty() ? nullptr : z.back();
        impl_->menu.clear();
    }
}

}  // namespace screen
