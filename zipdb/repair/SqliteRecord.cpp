// A record is a varint header size, one varint serial type per value, then the values:
// 0 NULL; 1 to 6 big-endian integers of 1, 2, 3, 4, 6 and 8 bytes; 7 a real of 8 bytes;
// 8 and 9 the constants 0 and 1; 10 and 11 reserved; even N >= 12 a blob and odd N >= 13
// a text, of (N - 12) / 2 or (N - 13) / 2 bytes.

#include "zipdb/repair/SqliteRecord.h"

#include <bit>

namespace zipdb::repair {

bool ReadVarint(std::string_view bytes, std::size_t& at, std::size_t end, std::uint64_t& value) {
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end || at >= bytes.size()) return false;
        const auto byte = std::uint8_t(bytes[at++]);
        if (i == 8) {  // the ninth byte counts whole
            value = (value << 8) | byte;
            return true;
        }
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) return true;
    }
    return true;
}

std::optional<RecordValues> DecodeRecord(std::string_view payload) {
    std::size_t at = 0;
    std::uint64_t headerSize = 0;
    if (!ReadVarint(payload, at, payload.size(), headerSize) || headerSize > payload.size() ||
        headerSize < at) {
        return std::nullopt;
    }
    std::vector<std::uint64_t> types;
    while (at < headerSize) {
        std::uint64_t type = 0;
        if (!ReadVarint(payload, at, std::size_t(headerSize), type)) return std::nullopt;
        types.push_back(type);
    }
    RecordValues values;
    values.reserve(types.size());
    std::size_t body = std::size_t(headerSize);
    for (std::uint64_t type : types) {
        Value v;
        std::size_t size = 0;
        if (type == 0) {
        } else if (type <= 6) {
            static constexpr std::size_t Sizes[] = {0, 1, 2, 3, 4, 6, 8};
            size = Sizes[type];
            v.kind = ValueKind::Integer;
        } else if (type == 7) {
            size = 8;
            v.kind = ValueKind::Real;
        } else if (type == 8 || type == 9) {
            v.kind = ValueKind::Integer;
            v.integer = type == 9;
        } else if (type >= 12) {
            const std::uint64_t length = (type - 12) / 2;
            if (length > payload.size()) return std::nullopt;
            size = std::size_t(length);
            v.kind = type % 2 == 1 ? ValueKind::Text : ValueKind::Blob;
        } else {
            return std::nullopt;
        }
        if (size > payload.size() - body) return std::nullopt;
        if (v.kind == ValueKind::Real) {
            std::uint64_t raw = 0;  // an IEEE 754 double, big-endian
            for (std::size_t i = 0; i < size; ++i)
                raw = (raw << 8) | std::uint8_t(payload[body + i]);
            v.real = std::bit_cast<double>(raw);
        } else if (v.kind == ValueKind::Integer && size > 0) {
            // Sign-extended from the first byte.
            std::uint64_t raw = std::uint8_t(payload[body]) & 0x80 ? ~std::uint64_t(0) : 0;
            for (std::size_t i = 0; i < size; ++i)
                raw = (raw << 8) | std::uint8_t(payload[body + i]);
            v.integer = std::int64_t(raw);
        } else if (v.kind == ValueKind::Text || v.kind == ValueKind::Blob) {
            v.bytes = payload.substr(body, size);
        }
        body += size;
        values.push_back(std::move(v));
    }
    if (body != payload.size()) return std::nullopt;
    return values;
}

}  // namespace zipdb::repair
