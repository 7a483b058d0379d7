#include "lookup/print/SingleEntry.h"

#include <optional>

#include "base/Trim.h"
#include "base/Utf8.h"
#include "lookup/print/TextLines.h"

namespace print {

namespace {

constexpr std::size_t kLabelText = 10;  // characters of the caption the label uses
constexpr std::size_t kLongValue = 50;  // a longer value is split onto two lines
constexpr int kMemoCounterStart = 18;   // the memo's line counter when it starts
constexpr int kMemoPageEnd = 58;        // a form feed when the counter passes this

struct Parts {
    std::string_view first, rest;
};

// A value longer than 50 characters, split at its first space at or after the 50th
// character (the space itself dropped); nothing for a shorter value or one with no such
// space, which is printed whole.
std::optional<Parts> SplitLong(std::string_view value) {
    if (base::utf8::Length(value) <= kLongValue) return std::nullopt;
    const std::size_t space = value.find(' ', base::utf8::PrefixOf(value, kLongValue - 1).bytes);
    if (space == std::string_view::npos) return std::nullopt;
    return Parts{value.substr(0, space), value.substr(space + 1)};
}

std::string Join(std::string_view a, std::string_view b) {
    std::string line(a);
    line += b;
    return line;
}

void PrintUserField(Printer& printer, std::string_view caption, std::string_view value) {
    const std::string label = UserFieldLabel(caption);
    if (const auto parts = SplitLong(value)) {
        printer.Print(label + "    " + std::string(parts->first));
        printer.Print(Join("             :  ", parts->rest));
    } else {
        printer.Print(label + "  " + std::string(value));
    }
}

void PrintNotes(Printer& printer, std::string_view notes) {
    if (notes.empty()) return;
    if (const auto parts = SplitLong(notes)) {
        printer.Print(Join("Notes......:  ", parts->first));
        printer.Print(Join("           :  ", parts->rest));
    } else {
        printer.Print(Join("Notes......:  ", notes));
    }
}

void PrintMemo(Printer& printer, std::string_view memo) {
    if (memo.empty()) return;
    printer.Print();
    printer.Print();
    printer.Print("Memo:");
    printer.Print();
    int memoLineCounter = kMemoCounterStart;
    std::string_view rest = memo;
    while (!rest.empty()) {
        printer.Print(TakeLine(rest));
        if (++memoLineCounter > kMemoPageEnd) {
            printer.PrintFormFeed();
            memoLineCounter = 0;  // no header is repeated
        }
    }
}

}  // namespace

std::string UserFieldLabel(std::string_view caption) {
    std::string label(base::TrimBlanks(base::utf8::FirstChars(caption, kLabelText)));
    for (std::size_t n = base::utf8::Length(label); n < kLabelText + 1; ++n) label += '.';
    return label + ":";
}

void PrintSingleEntry(Printer& printer, std::string_view caption, const zipdb::ZipRecord& zip,
                      const zipdb::ExtraRecord& extra, const zipdb::MemoRecord& memo) {
    printer.Print("Single Entry Report");
    printer.Print();
    printer.Print(Join("City.......:  ", zip.City()));
    printer.Print(Join("Place Name.:  ", zip.Area()));
    printer.Print(Join("State......:  ", zip.State()));
    printer.Print(Join("County.....:  ", zip.County()));
    printer.Print(Join("Area Code..:  ", zip.AreaCode()));
    printer.Print();
    PrintUserField(printer, caption, base::TrimBlanks(extra.TaxNum()));
    PrintNotes(printer, base::TrimBlanks(extra.Notes()));
    PrintMemo(printer, base::TrimBlanks(memo.MemoText()));
    printer.PrintFormFeed();
}

}  // namespace print
