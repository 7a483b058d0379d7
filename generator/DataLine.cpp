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

// The seven low bits of every byte of a 64-bit word.
constexpr std::uint64_t LowSevenBits = EachByte * 0x7F;

// The high bit of each byte of `word` that is 0, and no other bit.
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
    return ~(((word & LowSevenBits) + LowSevenBits) | word) & EachByte * 0x80;
}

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
    decoded.resize(stored.size());
    const auto* const in = reinterpret_cast<const unsigned char*>(stored.data());
    auto* const out = reinterpret_cast<unsigned char*>(decoded.data());
    const std::size_t n = stored.size();
    std::uint64_t beyond = 0;  // the high bit of each byte that cannot be decoded
    std::size_t i = 0;
    // Eight bytes at a time, without a branch: each byte but the kept ones is raised by
    // ShiftAmount. A byte raised past 255 carries into the next one, but then the line is
    // refused anyway.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        const std::uint64_t kept =
            ZeroBytes(word ^ (EachByte * 13)) | ZeroBytes(word ^ (EachByte * 10)) |
            ZeroBytes(word ^ (EachByte * 32)) | ZeroBytes(word ^ (EachByte * 124));
        // A byte of 256 - ShiftAmount or more: its high bit and that of its low seven bits
        // raised by ShiftAmount.
        beyond |= word & ((word & LowSevenBits) + EachByte * ShiftAmount);
        word += (EachByte & ~(kept >> 7)) * ShiftAmount;
        std::memcpy(out + i, &word, 8);
    }
    unsigned highest = 0;  // the rest by the table: a code above 255 cannot be decoded
    for (; i < n; ++i) {
        const unsigned code = DecodedCodes[in[i]];
        highest |= code;
        out[i] = static_cast<unsigned char>(code);
    }
    if ((beyond & EachByte * 0x80) != 0 || highest > 255)
        throw GenerationError("Illegal function call");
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
    // NextField's rule in one pass over the line: a field runs from where the last one
    // ended up to the next "|"; blanks, tabs and NULs up to the end make an empty field.
    const char* const p = decoded.data();
    const std::size_t size = decoded.size();
    std::size_t start = 0;
    filled_ = 0;
    while (filled_ < Capacity) {
        std::string& entry = entries_[static_cast<std::size_t>(filled_++)];
        std::size_t at = start;
        while (at < size && IsPadding(p[at])) ++at;
        if (at >= size) {
            entry.clear();
            break;
        }
        const void* bar = std::memchr(p + at, '|', size - at);
        at = bar ? static_cast<std::size_t>(static_cast<const char*>(bar) - p) : size;
        entry.assign(p + start, at - start);  // the entry's storage is reused
        if (entry.empty()) break;
        start = at + 1;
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
