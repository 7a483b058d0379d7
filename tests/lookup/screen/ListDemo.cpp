// A list window on the terminal view, for trying the list box by hand and for the tmux
// test: 3,000 rows in three columns; Enter or a double click shows the row chosen below the
// list, Escape ends the program.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "lookup/screen/Application.h"
#include "lookup/screen/ListBox.h"
#include "tests/lookup/screen/Demo.h"

using namespace screen;

namespace {

// Row i: the zip code i, "City i" and i tenths of a mile, made when the list shows it.
struct DemoRows : ListRows {
    std::size_t Count() const override { return 3000; }
    std::vector<std::string> Cells(std::size_t row) const override {
        std::string zip = std::to_string(row);
        zip.insert(0, zip.size() < 5 ? 5 - zip.size() : 0, '0');
        return {zip, "City " + std::to_string(row),
                std::to_string(row / 10) + "." + std::to_string(row % 10)};
    }
};

}  // namespace

int main() {
    return RunDemo([](TerminalView& view) {
        Application app(view);
        Form& form = app.AddForm("frmList", "List", 0, 0, 25, 80);
        Control& title = form.AddControl("lblTitle", ControlKind::Label, 0, 1, 1, 70, 0);
        title.SetCaption("3000 rows");
        ListBox& list = form.AddListBox("lstRows", 1, 0, 20, 78, 1);
        list.columns = {{"Zip", 5, false}, {"City", 30, false}, {"Miles", 8, true}};
        list.scrollBar = true;
        list.SetRows(std::make_shared<DemoRows>());
        Control& chosen = form.AddControl("lblChosen", ControlKind::Label, 21, 1, 1, 70, 2);
        list.Choose = [&] {
            chosen.SetCaption("Chosen " + list.Rows()->Cells(list.CurrentRow()).front());
        };
        list.KeyDown = [&](int& code, int&) {
            if (code == key::Escape) app.Quit();
        };
        app.Run(form);
    });
}
