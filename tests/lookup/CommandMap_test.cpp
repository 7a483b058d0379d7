// The command map against the three windows: each event is bound once and only by a row of
// the map, every menu item runs a command or only opens its menu, and no two items share a
// shortcut key.
#include "lookup/CommandMap.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lookup/screen/HeadlessView.h"
#include "lookup/screen/ListBox.h"

namespace lookup {
namespace {

using Binding = std::pair<std::string, EventKind>;

struct CommandMapTest : ::testing::Test {
    screen::HeadlessView view;
    screen::Application app{view};
    LookupProgram p{app, ""};
    CommandMapTest() { BindCommands(p); }
};

// Every menu item of a form, bar entries and submenus included, in tree order.
std::vector<const screen::MenuItem*> MenuItems(const screen::Form& form) {
    std::vector<const screen::MenuItem*> all;
    std::function<void(const std::vector<std::unique_ptr<screen::MenuItem>>&)> walk =
        [&](const auto& items) {
            for (const auto& item : items) {
                all.push_back(item.get());
                walk(item->items);
            }
        };
    walk(form.MenuBar());
    return all;
}

// The events of the windows that have a handler, whoever set it.
std::set<Binding> Bound(const LookupProgram& p) {
    std::set<Binding> bound;
    auto add = [&bound](const std::string& name, EventKind event, bool handled) {
        if (handled) bound.emplace(name, event);
    };
    for (const screen::Form* form : {&p.frmMain.form, &p.frmMemo.form, &p.frmNear.form}) {
        add(form->Name(), EventKind::Load, static_cast<bool>(form->Load));
        add(form->Name(), EventKind::GotFocus, static_cast<bool>(form->GotFocus));
        for (const auto& c : form->Controls()) {
            add(c->Name(), EventKind::Click, static_cast<bool>(c->Click));
            add(c->Name(), EventKind::Change, static_cast<bool>(c->Change));
            add(c->Name(), EventKind::GotFocus, static_cast<bool>(c->GotFocus));
            add(c->Name(), EventKind::KeyDown, static_cast<bool>(c->KeyDown));
            if (c->Kind() == screen::ControlKind::ListBox)
                add(c->Name(), EventKind::Choose,
                    static_cast<bool>(static_cast<const screen::ListBox&>(*c).Choose));
        }
        for (const screen::MenuItem* item : MenuItems(*form))
            add(item->name, EventKind::Click, static_cast<bool>(item->Click));
    }
    return bound;
}

TEST_F(CommandMapTest, EveryEventIsBoundOnceAndOnlyByARowOfTheMap) {
    std::set<Binding> rows;
    for (const CommandRow& row : CommandMap()) {
        EXPECT_TRUE(rows.emplace(row.control, row.event).second)
            << row.control << " " << static_cast<int>(row.event) << " has two rows";
    }
    EXPECT_EQ(Bound(p), rows);
}

TEST_F(CommandMapTest, EveryMenuItemRunsACommandOrOnlyOpensItsMenu) {
    for (const screen::MenuItem* item : MenuItems(p.frmMain.form)) {
        EXPECT_EQ(static_cast<bool>(item->Click), item->items.empty()) << item->name;
    }
}

TEST_F(CommandMapTest, EveryShortcutNamesAKeyNoOtherItemHas) {
    std::map<std::pair<int, int>, std::string> owners;
    for (const screen::MenuItem* item : MenuItems(p.frmMain.form)) {
        if (item->caption.find('\t') == std::string::npos) continue;
        EXPECT_NE(item->shortcutKey, 0) << item->name << ": " << item->caption;
        auto [at, added] =
            owners.emplace(std::pair(item->shortcutKey, item->shortcutShift), item->name);
        EXPECT_TRUE(added) << item->name << " has the shortcut of " << at->second;
    }
}

}  // namespace
}  // namespace lookup
