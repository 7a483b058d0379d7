#pragma once
// The Reports menu: the four listings of the zip code table, the Nearby Table and the
// single-entry report; and the printout of the registration form, the Info menu's one report. Each
// report is one print job to the printer that QRX_PRINTER names (lookup/print/PrintJob.h).
//
// A listing asks for its subject, selects its index, seeks to the subject's first record
// and walks the index while the records belong to the subject, showing each record it
// reaches: the window follows the printing, painted at most once per refresh interval so
// that the engine, not the terminal, sets the pace. Afterwards the window shows the last
// record of the subject and the table stands on the next one (the State Table loads that
// next record before its range test, so the window shows it too); the record the window
// shows is the row shown (ShownRow.h), which the editing commands act on.
//
// A printer that fails stops the report where it is: the print::PrintError is shown in a
// message box by RunCommand and the program goes on. Escape or Ctrl+C while a report prints
// asks "Stop printing?"; Yes stops it there, as a failure would, without a message. While the
// job waits for a slow printer the tables are let go (other programs may write them) and the
// keys are still looked at. "Printing" never stays in txtStatus.

#include "lookup/LookupProgram.h"

namespace lookup {

// All cities of one telephone area code; "CODE not located" when no record carries it.
void AreaCodeTableReport(LookupProgram& p);
// All zip codes of one county, asked as "County, State".
void StateCountyTableReport(LookupProgram& p);
// All cities and zip codes of one state, ending with "***** End of Report *****".
void StateTableReport(LookupProgram& p);
// All zip codes of one city, asked as "City, State"; only a record of exactly that state and
// city starts the rows.
void StateCityTableReport(LookupProgram& p);

// The zip codes within a distance of one, asked as "Zip Code, Distance" (lookup/Near.h),
// nearest first; the window, the buffers and the table position stay as they are.
void NearbyTableReport(LookupProgram& p);

// The record the window last showed (shown now or not), its place fields as shown, with its
// own zip code's user field, notes and memo read from the tables; the buffers, the window and
// the table position stay as they are. When no record has been shown (an empty table, or
// the record was deleted) a message box says so and nothing is printed.
void SingleEntryReport(LookupProgram& p);

// REGISTER.DOC (found without regard to case) of the current folder, otherwise the form
// installed with the programs, line by line; a message box when neither is there. An empty
// file prints nothing.
void PrintRegistrationForm(LookupProgram& p);

}  // namespace lookup
