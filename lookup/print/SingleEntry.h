#pragma once
// The printout of one record: its place fields, the user field under its caption, the notes
// and the memo, the longer texts broken into lines. Pure: the buffers in, lines out.

#include <string>
#include <string_view>

#include "lookup/print/Printer.h"
#include "zipdb/Record.h"

namespace print {

// The user field's label from the caption of lblSalesTax: its first 10 characters without
// trailing and leading spaces, filled up with "." to 11 characters, then ":" ("User:" gives
// "User:......:").
std::string UserFieldLabel(std::string_view caption);

// The lines of the record's printout, ending with a form-feed line. A value of more than 50
// characters is split at its first space at or after the 50th character, onto two lines;
// one with no such space stays whole on one line. Every line of the memo is printed (CR LF,
// a lone CR and a lone LF each end one; a last line break adds no empty line), with a
// form feed when the memo's line counter passes 58.
void PrintSingleEntry(Printer& printer, std::string_view caption, const zipdb::ZipRecord& zip,
                      const zipdb::ExtraRecord& extra, const zipdb::MemoRecord& memo);

}  // namespace print
