#pragma once
// The fields qrxfind writes, their names (in --fields, CSV and TSV headers, JSON keys) and
// their heads in text output.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qrxfind {

enum class Field {
    Zip,
    City,
    Place,
    State,
    County,
    AreaCode,
    Latitude,
    Longitude,
    Distance,
    User,
    Notes,
    Memo,
};

// "zip", "city", "place", "state", "county", "area_code", "latitude", "longitude",
// "distance", "user", "notes", "memo".
std::string_view FieldName(Field field);
// The head of its column in text output; the user field's is its caption.
std::string FieldHead(Field field, std::string_view caption);
// Numbers: right-aligned in text, numbers in JSON.
bool IsNumber(Field field);

// The fields of an answer unless --fields names others: distance first for --near, the
// memo last with --memo.
std::vector<Field> DefaultFields(bool near, bool memo);

// "zip,city,state" as fields in that order; nullopt with `problem` set for an unknown or
// empty name.
std::optional<std::vector<Field>> ParseFields(std::string_view list, std::string& problem);

// The list of every field name, for messages and the help text.
std::string AllFieldNames();

}  // namespace qrxfind
