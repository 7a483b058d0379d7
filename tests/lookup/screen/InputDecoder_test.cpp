// The terminal's characters as events, fed as the terminal view feeds them: each burst of
// input is decoded to its end (a sequence ends where the burst does, as when the escape
// delay passes), and Silence stands for a read that waited its WaitLimit in vain.
#include "lookup/screen/InputDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utf8.h"
#include "lookup/screen/Form.h"

namespace screen {
namespace {

const std::string Silence = "(no input for the wait limit)";

struct Burst : InputDecoder::Source {
    std::u32string rest;
    bool Follow(char32_t& ch) override {
        if (rest.empty()) return false;
        ch = rest.front();
        rest.erase(0, 1);
        return true;
    }
    void Unget(char32_t ch) override { rest.insert(rest.begin(), ch); }
};

// A key as "Ctrl+U", "Alt+X", "Esc", "Enter", "#38" (a key code), a character as itself.
std::string Describe(const Event& e) {
    switch (e.type) {
        case Event::Type::Mouse:
            return (e.wheel != 0 ? "wheel " + std::to_string(e.wheel) + " at " : "click ") +
                   std::to_string(e.row) + "," + std::to_string(e.column);
        case Event::Type::Resize:
            return "resize";
        case Event::Type::End:
            return "end";
        case Event::Type::None:
        case Event::Type::Key:
            break;
    }
    if (e.ch != 0) return base::utf8::Encode(e.ch);
    std::string s;
    if (e.shift & CtrlMask) s += "Ctrl+";
    if (e.shift & AltMask) s += "Alt+";
    if (e.keyCode == key::Escape) return s + "Esc";
    if (e.keyCode == key::Enter) return s + "Enter";
    if (e.keyCode >= 'A' && e.keyCode <= 'Z') return s + static_cast<char>(e.keyCode);
    return s + "#" + std::to_string(e.keyCode);
}

// The events the steps make; a character that makes none adds nothing.
std::vector<std::string> Feed(InputDecoder& decoder, const std::vector<std::string>& steps) {
    std::vector<std::string> events;
    for (const std::string& step : steps) {
        if (step == Silence) {
            if (decoder.WaitLimit() >= 0) decoder.Silence();
            continue;
        }
        Burst burst;
        burst.rest = base::utf8::DecodeAll(step);
        char32_t ch = 0;
        while (burst.Follow(ch)) {
            Event e = decoder.Decode(ch, burst);
            if (e.type != Event::Type::None) events.push_back(Describe(e));
        }
    }
    return events;
}

struct Case {
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::string> events;
};

TEST(InputDecoder, TurnsCharactersAndSequencesIntoEvents) {
    const Case cases[] = {
        {"ControlKeys", {"\x15", "\t", "\r", "\x1b"}, {"Ctrl+U", "#9", "Enter", "Esc"}},
        {"AltKeyAndTwoEscapes", {"\x1bx", "\x1b\x1b"}, {"Alt+X", "Esc", "Esc"}},
        {"XtermKeys", {"\x1b[1;5A", "\x1b[5~", "\x1bOQ"}, {"Ctrl+#38", "#33", "#113"}},
        {"LeftClicks", {"\x1b[<0;5;3M", "\x1b[M !#"}, {"click 2,4", "click 2,0"}},
        // Buttons 4 and 5 are the wheel, in SGR and in X10 reports (an X10 wheel-up report
        // is no left click).
        {"WheelTurns",
         {"\x1b[<64;5;3M", "\x1b[<65;5;3M", "\x1b[M`!#", "\x1b[Ma!#"},
         {"wheel -3 at 2,4", "wheel 3 at 2,4", "wheel -3 at 2,0", "wheel 3 at 2,0"}},
        // Input that makes no event is no event, not a resize.
        {"NothingToDecode", {"\x1b[<2;5;3M", "\x1b[99z", "\x1c", "\x1b[200~", "\x1b[201~"}, {}},
        {"APasteIsText",
         {"\x1b[200~a\tb\x15\r\nc\x1b[201~", "\x15"},
         {"a", " ", "b", "Enter", "c", "Ctrl+U"}},
        {"AKeyInAPasteIsText", {"\x1b[200~x", "\x15"}, {"x"}},
        // A start mark without its end: the keys after a silence are keys again.
        {"APasteWithoutItsEndEndsInSilence",
         {"\x1b[200~x", Silence, "\x15", "\t"},
         {"x", "Ctrl+U", "#9"}},
        {"APasteWithoutItsEndEndsAtEscape", {"\x1b[200~x", "\x1b", "\x15"}, {"x", "Esc", "Ctrl+U"}},
        {"SilenceOutsideAPasteChangesNothing", {Silence, "\x15"}, {"Ctrl+U"}},
    };
    for (const Case& c : cases) {
        InputDecoder decoder;
        EXPECT_EQ(Feed(decoder, c.steps), c.events) << c.name;
    }
}

TEST(InputDecoder, WaitsForeverButInsideAPaste) {
    InputDecoder decoder(std::chrono::milliseconds(0));
    EXPECT_EQ(decoder.WaitLimit(), -1);
    Feed(decoder, {"\x1b[200~"});
    EXPECT_TRUE(decoder.Pasting());
    EXPECT_EQ(decoder.WaitLimit(), 0);
    Feed(decoder, {Silence});
    EXPECT_FALSE(decoder.Pasting());
    EXPECT_EQ(decoder.WaitLimit(), -1);
    EXPECT_EQ(InputDecoder().WaitLimit(), -1);
}

}  // namespace
}  // namespace screen
