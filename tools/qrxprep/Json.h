#pragma once
// A small reader for the JSON of the area-code list: objects, arrays, strings, numbers,
// true, false and null. Enough for well-formed data files; anything else is a PrepError
// naming the byte offset.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qrxprep {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;  // keys in sorted order

    // The member `key`, or a null value when there is none (or this is not an object).
    const JsonValue& operator[](const std::string& key) const;
};

JsonValue ParseJson(std::string_view text);

}  // namespace qrxprep
