/*
 * Parses short literal texts and checks the value tree that comes back: lookups by key, numbers,
 * null, booleans and string escapes. A second test feeds malformed texts that must each throw
 * PrepError.
 */
#include "tools/qrxprep/Json.h"

#include <gtest/gtest.h>

#include "tools/qrxprep/PrepError.h"

namespace {

TEST(JsonTest, ReadsTheAreaCodeShape) {
    auto root = qrxprep::ParseJson(R"({
        "201": {"type": "local", "city": "Bayonne", "stateCode": "NJ",
                "location": {"latitude": 40.925692, "longitude": -74.073135}},
        "800": {"type": "toll-free", "city": null, "location": {"latitude": null}},
        "x": [true, false, "a\"b\u00f1"]
    })");
    EXPECT_EQ(root["201"]["stateCode"].text, "NJ");
    EXPECT_DOUBLE_EQ(root["201"]["location"]["longitude"].number, -74.073135);
    EXPECT_EQ(root["800"]["city"].kind, qrxprep::JsonValue::Kind::Null);
    // An absent key gives a Null value that can be indexed again, so chained lookups need no check
    // at each step.
    EXPECT_EQ(root["missing"]["deeper"].kind, qrxprep::JsonValue::Kind::Null);
    ASSERT_EQ(root["x"].items.size(), 3u);
    EXPECT_TRUE(root["x"].items[0].boolean);
    EXPECT_FALSE(root["x"].items[1].boolean);
    EXPECT_EQ(root["x"].items[2].text, "a\"b\xc3\xb1");
}

TEST(JsonTest, MalformedTextIsAnError) {
    for (const char* text : {"", "{", "{\"a\" 1}", "[1,]", "\"open", "{} x", "[1e]"})
        EXPECT_THROW(qrxprep::ParseJson(text), qrxprep::PrepError) << text;
}

}  // namespace
