#pragma once
// The Search menu: nine ways to find a zip code record (its last two items, Near Zip Code
// and Distance To, are in Near.h). Each asks for its text (State and City takes the
// window's state and city boxes instead), makes its index of QRXInfo the current order,
// seeks the first row at or after its keys and shows it; Next and Previous go on from
// there in that order. Three searches check the row the seek reached and, when
// its field differs from what was asked for, say "... not located" and leave the window
// as it was. A search writes nothing.

#include "lookup/LookupProgram.h"

namespace lookup {

// "City, State": the first row of that city in that state's rows, checked by city.
void QuickSearch(LookupProgram& p);
// The state and city boxes of the window, without a prompt; no check.
void SearchStateCity(LookupProgram& p);
// A zip code, a state, a city: the first row at or after the text as typed; no check.
void SearchZipCode(LookupProgram& p);
void SearchState(LookupProgram& p);
void SearchCity(LookupProgram& p);
// "County, State": the first row at or after that county in that state; no check.
void SearchStateCounty(LookupProgram& p);
// A county, as typed: the first row at or after it (any state); no check.
void SearchCounty(LookupProgram& p);
// "Place Name" or "Place Name, State": checked by place name.
void SearchPlaceName(LookupProgram& p);
// A telephone area code, as typed: checked by area code.
void SearchAreaCode(LookupProgram& p);

}  // namespace lookup
