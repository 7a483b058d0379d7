#include "find/Formats.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/CellWidth.h"
#include "base/Geo.h"
#include "base/SafeText.h"

namespace qrxfind {

namespace {

// As printf's "%.*f" writes it (correctly rounded), without its cost per call.
std::string Fixed(double value, int decimals) {
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

// Text output: a memo's line breaks become a visible mark, then nothing from the files
// can reach the terminal as a control character.
std::string ShownText(const std::string& value) {
    std::string oneLine;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
        if (value[i] == '\n') {
            oneLine += "\u21b5";  // ↵
        } else {
            oneLine += value[i];
        }
    }
    return base::SafeText(oneLine);
}

void WriteText(const Output& out, const std::vector<AnswerRow>& rows,
               const std::function<void(std::string_view)>& write) {
    const std::size_t n = out.fields.size();
    std::vector<std::vector<std::string>> cells;
    if (out.header) {
        std::vector<std::string> heads;
        for (Field f : out.fields) heads.push_back(ShownText(FieldHead(f, out.caption)));
        cells.push_back(std::move(heads));
    }
    for (const AnswerRow& row : rows) {
        std::vector<std::string> line;
        for (Field f : out.fields) line.push_back(ShownText(FieldText(row, f).value_or("")));
        cells.push_back(std::move(line));
    }
    std::vector<int> widths(n, 0);
    for (const auto& line : cells)
        for (std::size_t i = 0; i < n; ++i)
            widths[i] = std::max(widths[i], base::TextCells(line[i]));
    for (const auto& line : cells) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) {
            const std::string pad(std::size_t(widths[i] - base::TextCells(line[i])), ' ');
            if (i > 0) text += "  ";
            if (IsNumber(out.fields[i])) {
                text += pad + line[i];
            } else {
                text += line[i];
                if (i + 1 < n) text += pad;
            }
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        write(text + '\n');
    }
}

std::string CsvCell(const std::string& value) {
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// TSV cannot hold a tab or a line break inside a field: they, and the backslash, are
// written as the escapes \t, \r, \n and \\.
std::string TsvCell(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void WriteSeparated(const Output& out, const std::vector<AnswerRow>& rows,
                    const std::function<void(std::string_view)>& write) {
    const bool csv = out.format == Format::Csv;
    const char* separator = csv ? "," : "\t";
    const char* end = csv ? "\r\n" : "\n";
    std::string text;  // one line, its room kept from line to line
    const auto line = [&](const std::vector<std::string>& values) {
        text.clear();
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) text += separator;
            text += csv ? CsvCell(values[i]) : TsvCell(values[i]);
        }
        text += end;
        write(text);
    };
    if (out.header) {
        std::vector<std::string> names;
        for (Field f : out.fields) names.emplace_back(FieldName(f));
        line(names);
    }
    std::vector<std::string> values(out.fields.size());
    for (const AnswerRow& row : rows) {
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = FieldText(row, out.fields[i]).value_or("");
        line(values);
    }
}

nlohmann::ordered_json JsonObject(const Output& out, const AnswerRow& row) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (Field f : out.fields) {
        const std::string name(FieldName(f));
        if (IsNumber(f)) {
            const std::optional<double> value = f == Field::Latitude    ? row.latitude
                                                : f == Field::Longitude ? row.longitude
                                                                        : row.distance;
            if (value) {
                // The number as the text formats write it.
                object[name] = std::stod(*FieldText(row, f));
            } else {
                object[name] = nullptr;
            }
        } else {
            object[name] = FieldText(row, f).value_or("");
        }
    }
    return object;
}

// Text that is not UTF-8 cannot be JSON: each malformed byte becomes U+FFFD.
std::string Dump(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::optional<Format> ParseFormat(std::string_view name) {
    if (name == "text") return Format::Text;
    if (name == "csv") return Format::Csv;
    if (name == "tsv") return Format::Tsv;
    if (name == "json") return Format::Json;
    if (name == "jsonl") return Format::Jsonl;
    return std::nullopt;
}

std::optional<std::string> FieldText(const AnswerRow& answer, Field field) {
    const zipdb::FoundRow& r = answer.row;
    switch (field) {
        case Field::Zip:
            return r.zipCode;
        case Field::City:
            return r.city;
        case Field::Place:
            return r.place;
        case Field::State:
            return r.state;
        case Field::County:
            return r.county;
        case Field::AreaCode:
            return r.areaCode;
        case Field::User:
            return r.userField;
        case Field::Notes:
            return r.notes;
        case Field::Memo:
            return r.memo;
        case Field::Latitude:
            if (answer.latitude) return Fixed(*answer.latitude, 4);
            return std::nullopt;
        case Field::Longitude:
            if (answer.longitude) return Fixed(*answer.longitude, 4);
            return std::nullopt;
        case Field::Distance:
            if (answer.distance) return base::TenthsText(*answer.distance);
            return std::nullopt;
    }
    return std::nullopt;
}

void WriteRows(const Output& output, const std::vector<AnswerRow>& rows,
               const std::function<void(std::string_view)>& write) {
    switch (output.format) {
        case Format::Text:
            WriteText(output, rows, write);
            break;
        case Format::Csv:
        case Format::Tsv:
            WriteSeparated(output, rows, write);
            break;
        case Format::Json:
            write("[");
            for (std::size_t i = 0; i < rows.size(); ++i)
                write((i == 0 ? "\n" : ",\n") + Dump(JsonObject(output, rows[i])));
            write(rows.empty() ? "]\n" : "\n]\n");
            break;
        case Format::Jsonl:
            for (const AnswerRow& row : rows) write(Dump(JsonObject(output, row)) + '\n');
            break;
    }
}

}  // namespace qrxfind
