// The single-entry report of a record whose fields, caption and memo are any bytes: every
// line is printable text, no page runs past the paper, and every character of the record
// that can be printed appears in the report, in order, none lost and none added.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/Trim.h"
#include "base/Utf8.h"
#include "fuzz/Checks.h"
#include "lookup/print/SingleEntry.h"

namespace {

constexpr std::size_t kMaxPageLines = 60;

// The characters of a text that every printout shows as themselves: not the blanks that
// line breaks, splits and tabs move about, not "?" (which stands for what cannot be
// printed), and not the dots and colons of the labels.
std::u32string Shown(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const base::utf8::Char c = base::utf8::Decode(s, i);
        i += c.length;
        if (!c.valid || fuzz::IsControl(c.codePoint)) continue;
        if (c.codePoint == ' ' || c.codePoint == '?' || c.codePoint == '.' || c.codePoint == ':')
            continue;
        out += c.codePoint;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string caption = input.ConsumeRandomLengthString(40);
    zipdb::ZipRecord zip;
    zipdb::ExtraRecord extra;
    zipdb::MemoRecord memo;
    for (std::size_t column = 0; column < zip.GetLayout().ColumnCount(); ++column)
        zip.SetField(column, input.ConsumeRandomLengthString(40));
    extra.SetTaxNum(input.ConsumeRandomLengthString(120));
    extra.SetNotes(input.ConsumeRandomLengthString(120));
    // The input is far shorter than the memo's 16,384 characters: the memo holds it whole.
    const std::string memoInput = input.ConsumeRemainingBytesAsString();
    memo.SetMemoText(memoInput);

    print::PrintedLines printer;
    print::PrintSingleEntry(printer, caption, zip, extra, memo);
    const std::vector<std::string>& lines = printer.Lines();

    FUZZ_CHECK(lines.size() >= 10);
    FUZZ_CHECK(lines.front() == "Single Entry Report");
    FUZZ_CHECK(lines.back() == "\f");
    std::size_t pageLines = 0;
    std::string report;
    for (const std::string& line : lines) {
        FUZZ_CHECK(fuzz::PrintableText(line, U"\f"));
        pageLines = line == "\f" ? 0 : pageLines + 1;
        FUZZ_CHECK(pageLines <= kMaxPageLines);
        report += line;
        report += ' ';
    }

    const std::string label = print::UserFieldLabel(caption);
    FUZZ_CHECK(base::utf8::Length(label) == 12);
    std::u32string expected = Shown("Single Entry Report");
    for (const auto& [name, value] : {std::pair{"City", zip.City()},
                                      {"Place Name", zip.Area()},
                                      {"State", zip.State()},
                                      {"County", zip.County()},
                                      {"Area Code", zip.AreaCode()}}) {
        expected += Shown(name);
        expected += Shown(value);
    }
    expected += Shown(label);
    expected += Shown(extra.TaxNum());
    const std::string_view notes = base::TrimBlanks(extra.Notes());
    if (!notes.empty()) expected += Shown("Notes") + Shown(notes);
    const std::string_view memoText = base::TrimBlanks(memoInput);
    if (!memoText.empty()) expected += Shown("Memo") + Shown(memoText);
    FUZZ_CHECK(Shown(report) == expected);
    return 0;
}
