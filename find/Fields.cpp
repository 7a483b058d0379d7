/*
 * One table gives each field its name and its head in text output, and the functions here read
 * from it. Going from a field to its strings is an index into the table, done by Info; going from
 * a name to its field is a search, done by ParseFields. The table therefore holds one entry for
 * each value of Field, in the order of the enum.
 */
#include "find/Fields.h"

#include <array>

#include "base/SafeText.h"

namespace qrxfind {

namespace {

struct FieldInfo {
    Field field;
    std::string_view name;
    std::string_view head;
};

// The user field's head is empty because FieldHead answers with the caption instead.
constexpr std::array kFields = {
    FieldInfo{Field::Zip, "zip", "Zip"},
    FieldInfo{Field::City, "city", "City"},
    FieldInfo{Field::Place, "place", "Place"},
    FieldInfo{Field::State, "state", "State"},
    FieldInfo{Field::County, "county", "County"},
    FieldInfo{Field::AreaCode, "area_code", "Area code"},
    FieldInfo{Field::Latitude, "latitude", "Latitude"},
    FieldInfo{Field::Longitude, "longitude", "Longitude"},
    FieldInfo{Field::Distance, "distance", "Distance"},
    FieldInfo{Field::User, "user", ""},
    FieldInfo{Field::Notes, "notes", "Notes"},
    FieldInfo{Field::Memo, "memo", "Memo"},
};

const FieldInfo& Info(Field field) { return kFields[static_cast<std::size_t>(field)]; }

}  // namespace

std::string_view FieldName(Field field) { return Info(field).name; }

std::string FieldHead(Field field, std::string_view caption) {
    return std::string(field == Field::User ? caption : Info(field).head);
}

bool IsNumber(Field field) {
    return field == Field::Latitude || field == Field::Longitude || field == Field::Distance;
}

std::vector<Field> DefaultFields(bool near, bool memo) {
    std::vector<Field> fields;
    if (near) fields.push_back(Field::Distance);
    // Not the order of the enum: county comes before place, and distance is left out because
    // `near` has already put it first.
    for (Field f : {Field::Zip, Field::City, Field::State, Field::County, Field::Place,
                    Field::AreaCode, Field::Latitude, Field::Longitude, Field::User, Field::Notes})
        fields.push_back(f);
    if (memo) fields.push_back(Field::Memo);
    return fields;
}

std::optional<std::vector<Field>> ParseFields(std::string_view list, std::string& problem) {
    std::vector<Field> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(',', start);
        // With no comma left the count is npos - start, which substr cuts to the end of the list.
        // A trailing comma, as in "zip,", leaves an empty last name, so the list is refused.
        const std::string_view name = list.substr(start, comma - start);
        const FieldInfo* found = nullptr;
        for (const FieldInfo& info : kFields)
            if (info.name == name) found = &info;
        if (found == nullptr) {
            problem = name.empty() ? "empty field name in --fields"
                                   : "unknown field '" + base::SafeText(name) +
                                         "' (fields: " + AllFieldNames() + ")";
            return std::nullopt;
        }
        // Names match exactly, so "Zip" is unknown; a name given twice is added twice.
        fields.push_back(found->field);
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

std::string AllFieldNames() {
    std::string names;
    for (const FieldInfo& info : kFields)
        names += (names.empty() ? "" : ",") + std::string(info.name);
    return names;
}

}  // namespace qrxfind
