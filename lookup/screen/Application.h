#pragma once
// The facility: the forms of the program, focus, the event loop and the two dialogs.
// Input and drawing go through a View, so the same model runs on a terminal and headless.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/screen/Event.h"
#include "lookup/screen/Form.h"

namespace screen {

class View;

class Application {
public:
    explicit Application(View& view);  // the view outlives the application
    ~Application();

    Form& AddForm(std::string name, std::string caption, int top, int left, int height, int width);
    Form& GetForm(std::string_view name) const;

    // Loads `start` (its Load runs, which may call Quit) and handles events until Quit is
    // called or the view has no more input.
    void Run(Form& start);
    void Quit();
    bool Quitting() const;
    // Called before every wait for input: in the event loop and inside MessageBox and
    // InputBox. An empty function: none.
    void SetIdle(std::function<void()> idle);

    // Paints the screen while a long command runs (a listing showing each record it
    // prints), but only when the refresh interval has passed since the last paint: the
    // command calls it as often as it likes and the terminal never limits its pace. The
    // event loop paints anyway before it waits.
    void Refresh();
    // Whether Refresh would paint now: a long command can leave undone what only a paint
    // would show.
    bool RefreshDue() const;
    // Paints the screen at once, due or not: a long command about to wait (for its printer)
    // shows where it stands, since nothing else paints while it waits.
    void RefreshNow();
    // While a long command runs: takes the input that is already there, without waiting,
    // and tells whether it asks the command to stop (Escape or Ctrl+C). Other keys and clicks
    // are dropped, since the command cannot take them; the end of input counts as a request
    // to stop.
    bool StopRequested();
    // 20 ms by default; 0 paints at every Refresh.
    void SetRefreshInterval(std::chrono::milliseconds interval);

    // Waits for a choice. buttons 0: "OK", returns 1; buttons 4: "&Yes" and "&No", returns 6
    // or 7; buttons 3: "&Yes", "&No" and "&Cancel", returns 6, 7 or 2. CR LF in the message
    // starts a new line; an empty title shows none.
    int MessageBox(std::string_view message, int buttons, std::string_view title);
    // Prompt (CR LF starts a new line), title, default text; the text typed, or the empty
    // text when cancelled.
    std::string InputBox(std::string_view prompt, std::string_view title,
                         std::string_view defaultText);

    // Rings the terminal's bell.
    void Bell();

    // Handles one input event as the event loop would (tests and views call it).
    void Dispatch(const Event& event);
    // The form that takes input: the innermost dialog, else the topmost visible modal form,
    // else the active form.
    Form* ActiveForm() const;
    View& GetView() const;

    // What a view draws. Visible forms from bottom to top, open dialogs last.
    std::vector<const Form*> ZOrder() const;
    // The open menu of the active form: empty when closed; {entry} when the bar is selected
    // (F10) with no list open; {entry, item, ...}: the lists open along the path, the last
    // index highlighted in the innermost list.
    const std::vector<int>& MenuPath() const;
    bool Overwrite() const;  // Insert toggles typing over the text

private:
    friend class Form;
    void Activate(Form& form);  // Show: to the front, active, GotFocus
    void Hidden(Form& form);    // Hide: the topmost other visible form becomes active

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

inline constexpr std::chrono::milliseconds kRefreshInterval{20};

constexpr int MbOk = 0, MbYesNoCancel = 3, MbYesNo = 4;
constexpr int IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7;

}  // namespace screen
