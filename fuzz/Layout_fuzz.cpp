// The layout record: any bytes either parse into a layout that serializes back to the very
// same bytes, or are refused with an EngineError; and columns made from the input either
// make a layout that survives Serialize and Parse, or are refused the same way.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/NoCase.h"
#include "fuzz/Checks.h"
#include "zipdb/Engine.h"
#include "zipdb/Layout.h"

namespace {

void CheckLayout(const zipdb::Layout& layout) {
    const auto& columns = layout.Columns();
    FUZZ_CHECK(!columns.empty() && columns.size() <= 0xFFFF);
    std::size_t length = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const zipdb::Column& c = columns[i];
        FUZZ_CHECK(c.kind == zipdb::ColumnKind::Text || c.kind == zipdb::ColumnKind::LongText);
        FUZZ_CHECK(c.width > 0);
        FUZZ_CHECK(!c.name.empty() && c.name.find('\0') == std::string::npos);
        FUZZ_CHECK(layout.FindColumn(c.name) == int(i));  // names differ ignoring case
        length += c.width;
    }
    FUZZ_CHECK(layout.RowLength() == length);
    const zipdb::Layout again = zipdb::Layout::Parse(layout.Serialize());
    FUZZ_CHECK(again == layout);
}

void CheckParse(std::string_view bytes) {
    zipdb::Layout layout;
    try {
        layout = zipdb::Layout::Parse(bytes);
    } catch (const zipdb::EngineError&) {
        return;
    }
    CheckLayout(layout);
    FUZZ_CHECK(layout.Serialize() == bytes);
}

void CheckColumns(FuzzedDataProvider& input) {
    std::vector<zipdb::Column> columns;
    const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 24);
    for (std::size_t i = 0; i < count && input.remaining_bytes() > 0; ++i) {
        zipdb::Column c;
        c.kind = zipdb::ColumnKind(input.ConsumeIntegral<std::uint8_t>());
        c.width = input.ConsumeIntegral<std::uint16_t>();
        c.name = input.ConsumeRandomLengthString(64);
        columns.push_back(std::move(c));
    }
    try {
        const zipdb::Layout layout(columns);
        FUZZ_CHECK(layout.Columns() == columns);
        CheckLayout(layout);
    } catch (const zipdb::EngineError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckParse(std::string_view(reinterpret_cast<const char*>(data), size));
    FuzzedDataProvider input(data, size);
    CheckColumns(input);
    return 0;
}
