#pragma once
// Draws the whole application into a grid: the desktop, the visible windows bottom to top
// with their controls, the open menu and the open dialogs. Both views render with it.

#include "lookup/screen/Application.h"
#include "lookup/screen/Grid.h"

namespace screen {

void RenderScreen(const Application& app, Grid& grid);

}  // namespace screen
