/*
 * Feeds hand-written bytes to ReadVarint and DecodeRecord and compares what they make of SQLite's
 * record format. Tables of cases pair each input with its expected result, and malformed input
 * must be reported by false or nullopt. Literals with zero bytes carry the s suffix, without which
 * the string would end at the first zero.
 */
#include "zipdb/repair/SqliteRecord.h"

#include <gtest/gtest.h>

namespace zipdb::repair {
namespace {

TEST(SqliteRecordTest, Varints) {
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        bool ok;
        std::uint64_t value;
        std::size_t length;
    };
    // Seven bits per byte, high bit set while more follow: 81 00 is 1 * 128 + 0. A ninth byte
    // gives all eight bits, so 8 * 7 + 8 makes 64.
    const Case cases[] = {
        {"\x00"s, true, 0, 1},
        {"\x7f", true, 127, 1},
        {"\x81\x00"s, true, 128, 2},
        {"\xff\xff\xff\xff\xff\xff\xff\xff\xff", true, ~std::uint64_t(0), 9},
        {"\x81", false, 0, 0},  // cut off
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::size_t at = 0;
        std::uint64_t value = 0;
        EXPECT_EQ(ReadVarint(c.bytes, at, c.bytes.size(), value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(at, c.length);
        }
    }
}

TEST(SqliteRecordTest, Records) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string payload;
        std::optional<std::vector<ValueKind>> kinds;  // nullopt: does not decode
    };
    // The header begins with its own length, then one serial type per value: in the first case
    // 0x11 is 17, a text of (17 - 13) / 2 = 2 bytes, and 9 is the constant one, which takes no
    // bytes. In "value runs past the end" 0x15 promises 4 bytes and only 2 follow.
    const Case cases[] = {
        {"integer, text, blob, null, one",
         "\x06\x02\x11\x0e\x00\x09\x01\x2a"
         "ab"
         "\xff"s,
         std::vector{ValueKind::Integer, ValueKind::Text, ValueKind::Blob, ValueKind::Null,
                     ValueKind::Integer}},
        {"real",
         "\x02\x07"
         "12345678"s,
         std::vector{ValueKind::Real}},
        {"empty record", "\x01"s, std::vector<ValueKind>{}},
        {"reserved serial type", "\x02\x0a"s, std::nullopt},
        {"value runs past the end",
         "\x02\x15"
         "ab"s,
         std::nullopt},
        {"bytes left over", "\x02\x01\x05\x06"s, std::nullopt},
        {"header larger than the record", "\x09\x01"s, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = DecodeRecord(c.payload);
        ASSERT_EQ(record.has_value(), c.kinds.has_value());
        if (!record) continue;
        std::vector<ValueKind> kinds;
        for (const Value& v : *record) kinds.push_back(v.kind);
        EXPECT_EQ(kinds, *c.kinds);
    }
    const auto record = DecodeRecord(
        "\x04\x02\x11\x01\xff\xfe"
        "ab\xff"s);
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)[0].integer, -2);  // sign-extended
    EXPECT_EQ((*record)[1].bytes, "ab");
    EXPECT_EQ((*record)[2].integer, -1);
    // -86.4804 as SQLite writes it: the IEEE 754 double, big-endian.
    const auto real = DecodeRecord("\x02\x07\xc0\x55\x9e\xbe\xdf\xa4\x3f\xe6"s);
    ASSERT_TRUE(real);
    EXPECT_EQ((*real)[0].real, -86.4804);
}

}  // namespace
}  // namespace zipdb::repair
