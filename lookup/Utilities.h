#pragma once
// The small commands of the menus. Quit so far; Record Count, Print Registration Form,
// Program Version, Edit User Field Name and Reindex join it here.

#include "lookup/LookupProgram.h"

namespace lookup {

// Asks "Quit?"; Yes closes every table and ends the program (exit status 0).
void Quit(LookupProgram& p);

// The items of the Utils and Info menus and the Quit entry of the menu bar.
void BindUtilities(LookupProgram& p);

}  // namespace lookup
