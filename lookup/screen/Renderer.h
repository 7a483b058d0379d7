#pragma once
// Draws the whole application into a grid: the desktop, the visible windows bottom to top
// with their controls, the open menu and the open dialogs. Both views render with it.

#include <memory>
#include <utility>

#include "lookup/screen/Application.h"
#include "lookup/screen/Grid.h"

namespace screen {

void RenderScreen(const Application& app, Grid& grid);

// Draws the application into a grid of its own, as RenderScreen would, but after the first
// picture only the rows of the controls whose look changed since the one before (a key in a
// window usually changes a few text boxes and nothing else). Any other change (a window
// shown, moved, retitled or printed into, a control added, a menu open) draws it whole.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void Render(const Application& app);
    const Grid& Screen() const { return grid_; }
    // The rows drawn since the last call (every row the pictures changed is among them);
    // the next call starts from none.
    Grid::RowSet TakeDrawnRows() { return std::exchange(drawn_, 0); }

private:
    struct Looks;
    Grid grid_;
    Grid::RowSet drawn_ = 0;
    std::unique_ptr<Looks> looks_;
};

}  // namespace screen
