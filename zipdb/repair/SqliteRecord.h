#pragma once
// SQLite's record format, read from bytes that may be damaged: big-endian integers, varints
// and the records that b-tree cells carry (a header of serial types, then the values).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zipdb::repair {

// The big-endian integers of the file and page headers, at `at` (which the caller has
// checked to lie inside `p`).
inline std::uint32_t Be16(std::string_view p, std::size_t at) {
    return (std::uint32_t(std::uint8_t(p[at])) << 8) | std::uint8_t(p[at + 1]);
}
inline std::uint32_t Be32(std::string_view p, std::size_t at) {
    return (Be16(p, at) << 16) | Be16(p, at + 2);
}

// A varint of 1 to 9 bytes at `at`, not reading at or past `end`; advances `at`. False when
// the bytes end first.
bool ReadVarint(std::string_view bytes, std::size_t& at, std::size_t end, std::uint64_t& value);

enum class ValueKind { Null, Integer, Real, Text, Blob };

struct Value {
    ValueKind kind = ValueKind::Null;
    std::int64_t integer = 0;  // Integer (and the constants 0 and 1)
    double real = 0;           // Real
    std::string bytes;         // Text and Blob
};
using RecordValues = std::vector<Value>;

// The values of a record; nullopt when the header or a value does not fit the bytes, a
// serial type is reserved, or bytes are left over.
std::optional<RecordValues> DecodeRecord(std::string_view payload);

}  // namespace zipdb::repair
