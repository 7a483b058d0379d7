#pragma once
// Paging through QRXInfo in the order of its current index, the paging keys of the data
// boxes and buttons, the Index menu, and the change handlers of txtZipCode and txtTax.

#include <string>
#include <string_view>

#include "lookup/LookupProgram.h"

namespace lookup {

// After running off an end the window is cleared and txtStatus reads "EOF" or "BOF".
void NextRecord(LookupProgram& p);
void PreviousRecord(LookupProgram& p);
// txtStatus is left as it is. On an empty table there is no row to read: the window is
// cleared and txtStatus reads "EOF".
void FirstRecord(LookupProgram& p);
void LastRecord(LookupProgram& p);

// KeyDown of the nine text boxes and four buttons: the move a key runs (Page Up and Up arrow
// PreviousRecord, Page Down and Down arrow NextRecord, End LastRecord, Home FirstRecord),
// whatever the shift state; null for every other key, which passes through. The command map
// consumes a key that runs a move, so the box never sees it.
using Move = void (*)(LookupProgram&);
Move NavigationKeys(int keyCode);

// Makes the index `setName` (the engine finds it ignoring case) the order of QRXInfo, unless
// the current index is named exactly `currentName` (case counting). The engine keeps the
// current row across SetIndex, so selecting the current index again changes nothing: the
// exact comparison only decides whether SetIndex is called, and a name written in another
// case than the index was created with calls it every time. The Index menu, the searches
// and the listings each choose their index so.
void SelectIndexUnlessCurrent(LookupProgram& p, std::string_view currentName,
                              std::string_view setName);
inline void SelectIndexUnlessCurrent(LookupProgram& p, std::string_view name) {
    SelectIndexUnlessCurrent(p, name, name);
}

// The Index menu: each selects its index only when the current one differs from its fixed
// name (compared exactly, case counting), then shows the current index name in lblIndex.
void IndexCity(LookupProgram& p);
void IndexState(LookupProgram& p);
void IndexZip(LookupProgram& p);

// What txtZipCode shows of a zip code: at most its first 5 characters, no trailing spaces.
std::string ZipCodeShown(std::string_view zipCode);
// Change of txtZipCode: the box shows its text as ZipCodeShown gives it.
void ZipCodeChange(LookupProgram& p);
// Change of txtTax: no leading spaces.
void TaxChange(LookupProgram& p);

}  // namespace lookup
