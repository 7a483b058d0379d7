#include "zipdb/Record.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/Utf8.h"

namespace zipdb {

namespace {

// Whether the first `count` bytes of `text` are all ASCII, eight at a time.
bool AsciiPrefix(std::string_view text, std::size_t count) {
    const char* const p = text.data();
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        high |= word;
    }
    for (; i < count; ++i) high |= static_cast<unsigned char>(p[i]);
    return (high & 0x8080808080808080) == 0;
}

// Writes `text` fitted to `width` characters into `out`, reusing its storage. (A bulk load
// fills millions of fields: ASCII text, the usual case, has no characters to count.)
// `blankFrom`: every byte of `out` from there on is a space, before and after; in place,
// only the bytes before it are blanked (a wide field, a memo of 16,384 characters, mostly
// stays blank from one record to the next).
void FitInto(std::string& out, std::size_t& blankFrom, std::string_view text, std::size_t width) {
    const std::size_t shown = std::min(text.size(), width);
    const bool ascii = AsciiPrefix(text, shown);
    if (ascii && out.size() == width) {
        // In place: the field keeps its length (`text` may be a part of it, or have no
        // storage at all when empty).
        if (shown > 0) std::memmove(out.data(), text.data(), shown);
        if (blankFrom > shown) std::memset(out.data() + shown, ' ', blankFrom - shown);
        blankFrom = shown;
        return;
    }
    const base::utf8::Prefix kept =
        ascii ? base::utf8::Prefix{shown, shown} : base::utf8::PrefixOf(text, width);
    out.assign(text.data(), kept.bytes);
    out.append(width - kept.chars, ' ');
    blankFrom = kept.bytes;
}

}  // namespace

std::string FitText(std::string_view text, std::size_t width) {
    std::string out;
    std::size_t blankFrom = 0;
    FitInto(out, blankFrom, text, width);
    return out;
}

Record::Record(const Layout& layout) : layout_(&layout), blankFrom_(layout.ColumnCount(), 0) {
    fields_.reserve(layout.ColumnCount());
    for (const Column& c : layout.Columns()) fields_.emplace_back(c.width, ' ');
}

void Record::SetField(std::size_t column, std::string_view text) {
    FitInto(fields_.at(column), blankFrom_[column], text, layout_->Columns()[column].width);
}

}  // namespace zipdb
