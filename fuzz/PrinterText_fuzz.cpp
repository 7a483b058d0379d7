// The printer's text cleaning and its line templates on any bytes. The input is a template
// pattern on its first line and one field value on each line after it.
//
// What goes to the printer is well-formed UTF-8 with no control character but the form
// feed, cleaning it again changes nothing, and clean text passes unchanged. A template
// filled with well-formed values is exactly as many characters wide as its pattern.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/Utf8.h"
#include "fuzz/Checks.h"
#include "lookup/print/Printer.h"

namespace {

constexpr std::size_t kMaxValues = 12;

using Values = std::vector<std::string_view>;
using FillFunction = std::string (*)(const print::ColumnTemplate&, const Values&);

// Fill takes its values as a braced list: one function per count.
template <std::size_t... I>
std::string FillWith(const print::ColumnTemplate& layout, const Values& values) {
    return layout.Fill({values[I]...});
}
template <std::size_t... N>
constexpr std::array<FillFunction, sizeof...(N)> FillTable(std::index_sequence<N...>) {
    return {[]<std::size_t... I>(std::index_sequence<I...>)->FillFunction{return &FillWith<I...>;
}
(std::make_index_sequence<N>())...
};  // namespace
}
constexpr auto kFill = FillTable(std::make_index_sequence<kMaxValues + 1>());

bool IsClean(std::string_view s) {
    return fuzz::PrintableText(s);  // well-formed, and not even a tab or a line end
}

void CheckPrinterText(std::string_view line) {
    const std::string printed = print::PrinterText(line);
    FUZZ_CHECK(fuzz::PrintableText(printed, U"\f"));
    FUZZ_CHECK(print::PrinterText(printed) == printed);
    if (IsClean(line)) FUZZ_CHECK(printed == line);
}

void CheckTemplate(std::string_view pattern, const Values& values) {
    const print::ColumnTemplate layout(pattern);
    const std::size_t fields = layout.FieldCount();
    if (values.size() > kMaxValues) return;
    if (values.size() != fields) {
        try {
            kFill[values.size()](layout, values);
        } catch (const std::invalid_argument&) {
            return;
        }
        FUZZ_CHECK(!"a wrong number of values was taken");
    }
    const std::string line = kFill[values.size()](layout, values);
    CheckPrinterText(line);
    bool wellFormed = fuzz::ValidUtf8(pattern);
    for (std::string_view v : values) wellFormed = wellFormed && fuzz::ValidUtf8(v);
    if (wellFormed) {
        FUZZ_CHECK(fuzz::ValidUtf8(line));
        FUZZ_CHECK(base::utf8::Length(line) == base::utf8::Length(pattern));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckPrinterText(input);

    std::string_view rest = input;
    const std::size_t end = rest.find('\n');
    const std::string_view pattern = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    Values values;
    while (!rest.empty() && values.size() <= kMaxValues) {
        const std::size_t next = rest.find('\n');
        values.push_back(rest.substr(0, next));
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    }
    CheckTemplate(pattern, values);
    // With the right number of values too, padded with empty ones or cut.
    Values fitting = values;
    const std::size_t fields = print::ColumnTemplate(pattern).FieldCount();
    if (fields <= kMaxValues) {
        fitting.resize(fields);
        CheckTemplate(pattern, fitting);
    }
    return 0;
}
