#pragma once
// A view without a terminal: renders into an 80-by-25 grid of characters and colours and
// takes its input from a script. Most tests of the lookup program run on it.

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lookup/screen/Grid.h"
#include "lookup/screen/Renderer.h"
#include "lookup/screen/View.h"

namespace screen {

class HeadlessView : public View {
public:
    HeadlessView();

    // Script: events are handed out in order; when the script is empty NextEvent returns End.
    void Push(const Event& event);
    // Runs `action` when the script reaches it, as something that happens while the program
    // waits for its next input (another program writing the files, say).
    void PushAction(std::function<void()> action);
    // A key by its code; a letter, digit or space without Ctrl or Alt also types its
    // character (lower case unless Shift is held), as the key would on a keyboard.
    void PressKey(int keyCode, int shift = 0);
    void TypeText(std::string_view utf8);  // one character event per character
    // The text as a terminal delivers a paste: the character events (a line break as Enter)
    // all arrive at once, so the program handles them before it draws again.
    void Paste(std::string_view utf8);
    void Click(int row, int column);  // a mouse click on a screen cell (from 0)

    // The last rendered screen: 25 rows of 80 cells (UTF-8; a wide character stands once for
    // its two cells), and a cell's colours.
    const std::vector<std::string>& Rows() const;
    std::string Row(int row) const;
    std::string TextAt(int row, int column, int length) const;
    int BackColorAt(int row, int column) const;
    int ForeColorAt(int row, int column) const;
    const Grid& Screen() const { return renderer_.Screen(); }
    std::size_t Pending() const { return script_.size(); }  // steps not yet reached
    // How often the screen was drawn and the bell rung, from the start.
    int Renders() const { return renders_; }
    int Bells() const { return bells_; }
    // Runs `hook` after every Render, the rows already updated: what each paint showed,
    // also the paints a long command asks for (Application::Refresh). Empty: none.
    void OnRender(std::function<void()> hook) { rendered_ = std::move(hook); }

    void Render(const Application& app) override;
    Event NextEvent() override;
    // The next step is an event of a paste, after its first: the program is not waiting.
    bool InputPending() override;
    void Bell() override { ++bells_; }

private:
    struct Step {
        Event event;
        std::function<void()> action;  // when set, the step is this action, not the event
        bool together = false;         // arrives with the event before it (a paste)
    };
    std::deque<Step> script_;
    Renderer renderer_;
    std::vector<std::string> rows_;
    int renders_ = 0, bells_ = 0;
    std::function<void()> rendered_;
};

}  // namespace screen
