#include "generator/DataLine.h"

#include <algorithm>

#include "base/Latin1.h"
#include "generator/GenerationError.h"

namespace generator {
namespace {

// Characters stored as themselves: the line ends, the blank and the separator.
bool IsKeptAsIs(unsigned char c) { return c == 13 || c == 10 || c == 32 || c == 124; }

bool IsPadding(char c) { return c == ' ' || c == '\t' || c == '\0'; }

}  // namespace

std::string DecodeLine(std::string_view stored) {
    std::string decoded(stored);
    for (char& c : decoded) {
        auto code = static_cast<unsigned char>(c);
        if (IsKeptAsIs(code)) continue;
        if (code + ShiftAmount > 255) throw GenerationError("Illegal function call");
        c = static_cast<char>(code + ShiftAmount);
    }
    return decoded;
}

std::size_t FindControlCharacter(std::string_view decoded) {
    for (std::size_t i = 0; i < decoded.size(); ++i)
        if (static_cast<unsigned char>(decoded[i]) < 32 && decoded[i] != '\t') return i;
    return std::string_view::npos;
}

std::string NextField(int& position, std::string_view text) {
    if (text.empty()) return {};
    std::size_t start = position < 1 ? 0 : static_cast<std::size_t>(position - 1);
    if (start >= text.size()) return {};
    std::size_t first = start;
    while (first < text.size() && IsPadding(text[first])) ++first;
    if (first == text.size()) {
        position = static_cast<int>(text.size()) + 1;
        return {};
    }
    std::size_t bar = text.find('|', first);
    if (bar == std::string_view::npos) {
        position = static_cast<int>(text.size()) + 1;
        return std::string(text.substr(start));
    }
    position = static_cast<int>(bar) + 2;  // the 1-based index of the character after it
    return std::string(text.substr(start, bar - start));
}

void LineFields::Split(std::string_view decoded) {
    int position = 1;
    filled_ = 0;
    while (filled_ < Capacity) {
        std::string& entry = entries_[static_cast<std::size_t>(filled_)];
        entry = NextField(position, decoded);
        ++filled_;
        if (entry.empty()) break;
    }
}

void FillZipRecord(const LineFields& fields, zipdb::ZipRecord& record) {
    for (int k = 1; k <= 6; ++k) {
        std::size_t column = static_cast<std::size_t>(k - 1);
        if (k > fields.Filled()) {
            record.SetField(column, "");
            continue;
        }
        const std::string& entry = fields.Entry(k);
        bool ascii = std::all_of(entry.begin(), entry.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        record.SetField(column,
                        ascii ? entry : base::latin1::ToUtf8(entry));  // ASCII is UTF-8 already
    }
}

}  // namespace generator
