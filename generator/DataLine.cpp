#include "generator/DataLine.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "base/Latin1.h"
#include "generator/GenerationError.h"

namespace generator {
namespace {

// Characters stored as themselves: the line ends, the blank and the separator.
constexpr bool IsKeptAsIs(unsigned char c) { return c == 13 || c == 10 || c == 32 || c == 124; }

// Each stored byte's decoded code; a code above 255 marks a byte that cannot be decoded.
constexpr std::array<std::uint16_t, 256> DecodedCodes = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned code = 0; code < 256; ++code)
        table[code] = static_cast<std::uint16_t>(
            IsKeptAsIs(static_cast<unsigned char>(code)) ? code : code + ShiftAmount);
    return table;
}();

bool IsPadding(char c) { return c == ' ' || c == '\t' || c == '\0'; }

// A control character other than the tab (codes 0 to 31).
bool IsControl(char c) { return static_cast<unsigned char>(c) < 32 && c != '\t'; }

// A 64-bit word with each of its eight bytes 1: times a byte value, that value in each.
constexpr std::uint64_t EachByte = 0x0101010101010101;

// Whether every byte is below 0x80, eight at a time.
bool IsAscii(std::string_view text) {
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        high |= word;
    }
    for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
    return (high & EachByte * 0x80) == 0;
}

}  // namespace

void DecodeLine(std::string_view stored, std::string& decoded) {
    // A table and no branch: a line costs a few cycles.
    decoded.resize(stored.size());
    char* const out = decoded.data();
    unsigned beyond = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const unsigned code = DecodedCodes[static_cast<unsigned char>(stored[i])];
        beyond |= code;
        out[i] = static_cast<char>(code);
    }
    if (beyond > 255) throw GenerationError("Illegal function call");
}

std::size_t FindControlCharacter(std::string_view decoded) {
    // Eight bytes at a time: a word none of whose bytes is below 32 holds no control
    // character. A word that may hold one (a tab, say) is looked at byte by byte.
    const char* const p = decoded.data();
    const std::size_t n = decoded.size();
    std::size_t i = 0;
    while (i < n) {
        if (n - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (((word - EachByte * 32) & ~word & EachByte * 0x80) == 0) {
                i += 8;
                continue;
            }
        }
        for (const std::size_t stop = std::min(n, i + 8); i < stop; ++i)
            if (IsControl(p[i])) return i;
    }
    return std::string_view::npos;
}

std::string_view NextField(int& position, std::string_view text) {
    const std::size_t size = text.size();
    const std::size_t start = position < 1 ? 0 : static_cast<std::size_t>(position - 1);
    if (start >= size) return {};  // an empty text, or past its end: the position stays
    // Fields are short: plain loops beat the library's searches here.
    const char* const p = text.data();
    std::size_t at = start;
    while (at < size && IsPadding(p[at])) ++at;
    if (at == size) {
        position = static_cast<int>(size) + 1;
        return {};
    }
    while (at < size && p[at] != '|') ++at;
    // The 1-based index of the character after the "|", or one past the end.
    position = static_cast<int>(at) + (at < size ? 2 : 1);
    return text.substr(start, at - start);
}

void LineFields::Split(std::string_view decoded) {
    int position = 1;
    filled_ = 0;
    while (filled_ < Capacity) {
        std::string& entry = entries_[static_cast<std::size_t>(filled_)];
        entry.assign(NextField(position, decoded));  // the entry's storage is reused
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
        if (IsAscii(entry))
            record.SetField(column, entry);  // ASCII is UTF-8 already
        else
            record.SetField(column, base::latin1::ToUtf8(entry));
    }
}

std::optional<zipdb::ZipPoint> LinePoint(const LineFields& fields, const zipdb::ZipRecord& record) {
    if (fields.Filled() < 8) return std::nullopt;
    const std::optional<base::GeoPoint> point =
        zipdb::ParseGeoPoint(fields.Entry(7), fields.Entry(8));
    const std::string& zip = record.ZipCode();
    const std::size_t end = zip.find_last_not_of(' ');
    if (!point || end == std::string::npos) return std::nullopt;
    int accuracy = 0;
    if (fields.Filled() >= 9) {
        const std::string& mark = fields.Entry(9);
        if (mark.size() == 1 && mark[0] >= '1' && mark[0] <= '6') accuracy = mark[0] - '0';
    }
    return zipdb::ZipPoint{zip.substr(0, end + 1), *point, accuracy};
}

}  // namespace generator
