#include "zipdb/Record.h"

#include "base/Utf8.h"

namespace zipdb {

namespace {

// Writes `text` fitted to `width` characters into `out`, reusing its storage.
void FitInto(std::string& out, std::string_view text, std::size_t width) {
    const base::utf8::Prefix kept = base::utf8::PrefixOf(text, width);
    out.assign(text.data(), kept.bytes);
    out.append(width - kept.chars, ' ');
}

}  // namespace

std::string FitText(std::string_view text, std::size_t width) {
    std::string out;
    FitInto(out, text, width);
    return out;
}

Record::Record(const Layout& layout) : layout_(&layout) {
    fields_.reserve(layout.ColumnCount());
    for (const Column& c : layout.Columns()) fields_.emplace_back(c.width, ' ');
}

void Record::SetField(std::size_t column, std::string_view text) {
    FitInto(fields_.at(column), text, layout_->Columns()[column].width);
}

}  // namespace zipdb
