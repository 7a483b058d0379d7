#include "find/Formats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/CellWidth.h"
#include "base/Geo.h"
#include "base/SafeText.h"

namespace qrxfind {

namespace {

// As printf's "%.*f" writes it (correctly rounded), without its cost per call. A value of
// the size of degrees and distances, not near a half of its last place, is rounded in one
// multiplication (its error, under a millionth of that place, cannot change the result);
// any other goes through to_chars.
std::string Fixed(double value, int decimals) {
    constexpr double kScale[] = {1, 10, 100, 1000, 10000};
    if (decimals >= 0 && decimals <= 4 && std::abs(value) < 1e6) {
        const double scaled = std::abs(value) * kScale[decimals];
        const double whole = std::floor(scaled);
        const double part = scaled - whole;
        if (std::abs(part - 0.5) > 1e-5) {
            auto n = std::uint64_t(whole) + (part > 0.5 ? 1 : 0);
            char digits[32];
            char* end = digits + sizeof digits;
            char* p = end;
            for (int d = 0; d < decimals; ++d, n /= 10) *--p = char('0' + n % 10);
            if (decimals > 0) *--p = '.';
            do {
                *--p = char('0' + n % 10);
                n /= 10;
            } while (n > 0);
            if (std::signbit(value)) *--p = '-';
            return std::string(p, end);
        }
    }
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

// The lines are gathered into pieces of this size for `write`.
constexpr std::size_t kPiece = 64 * 1024;

void WritePiece(std::string& text, const std::function<void(std::string_view)>& write) {
    if (text.size() < kPiece) return;
    write(text);
    text.clear();
}

// Printable ASCII only: shown as it stands, one cell a character.
bool PlainAscii(std::string_view text) {
    for (char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// A number field's text: the coordinates to four decimals, a distance to a tenth (as
// base::TenthsText); none where the row has no such number. Nullopt for a text field too.
std::optional<std::string> NumberText(const AnswerRow& answer, Field field) {
    switch (field) {
        case Field::Latitude:
            if (answer.latitude) return Fixed(*answer.latitude, 4);
            return std::nullopt;
        case Field::Longitude:
            if (answer.longitude) return Fixed(*answer.longitude, 4);
            return std::nullopt;
        case Field::Distance:
            if (answer.distance) return Fixed(*answer.distance, 1);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// The field's text as FieldText gives it, without a copy: the row's own text, or a number
// written into `number`.
std::string_view FieldView(const AnswerRow& answer, Field field, std::string& number) {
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
        case Field::Longitude:
        case Field::Distance:
            break;
    }
    number = NumberText(answer, field).value_or("");
    return number;
}

// The cells of every line, shown as text output shows them, all in one string: one pass
// over the rows, then one over the cells to lay the lines out into one piece of output.
void WriteText(const Output& out, const std::vector<AnswerRow>& rows,
               const std::function<void(std::string_view)>& write) {
    const std::size_t n = out.fields.size();
    struct Cell {
        std::size_t at, size;
        int cells;
    };
    std::string texts;
    std::vector<Cell> cells;
    cells.reserve((rows.size() + 1) * n);
    std::vector<int> widths(n, 0);
    const auto add = [&](std::size_t column, std::size_t at) {
        const std::string_view text = std::string_view(texts).substr(at);
        int width = int(text.size());
        if (!PlainAscii(text)) {
            const std::string shown = ShownText(std::string(text));
            texts.replace(at, std::string::npos, shown);
            width = base::TextCells(shown);
        }
        cells.push_back({at, texts.size() - at, width});
        widths[column] = std::max(widths[column], width);
    };
    if (out.header)
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = texts.size();
            texts += FieldHead(out.fields[i], out.caption);
            add(i, at);
        }
    std::string number;
    for (const AnswerRow& row : rows)
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = texts.size();
            texts += FieldView(row, out.fields[i], number);
            add(i, at);
        }
    std::string text;
    text.reserve(kPiece + 4096);
    for (std::size_t c = 0; c < cells.size(); c += n) {
        const std::size_t start = text.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Cell& cell = cells[c + i];
            const std::size_t pad = std::size_t(widths[i] - cell.cells);
            const std::string_view shown = std::string_view(texts).substr(cell.at, cell.size);
            if (i > 0) text += "  ";
            if (IsNumber(out.fields[i])) {
                text.append(pad, ' ');
                text += shown;
            } else {
                text += shown;
                if (i + 1 < n) text.append(pad, ' ');
            }
        }
        while (text.size() > start && text.back() == ' ') text.pop_back();
        text += '\n';
        WritePiece(text, write);
    }
    write(text);
}

void AppendCsvCell(std::string& out, std::string_view value) {
    const bool quoted = std::ranges::any_of(
        value, [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
    if (!quoted) {
        out += value;
        return;
    }
    out += '"';
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// TSV cannot hold a tab or a line break inside a field: they, and the backslash, are
// written as the escapes \t, \r, \n and \\.
void AppendTsvCell(std::string& out, std::string_view value) {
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
}

// Every line into one piece of output.
void WriteSeparated(const Output& out, const std::vector<AnswerRow>& rows,
                    const std::function<void(std::string_view)>& write) {
    const bool csv = out.format == Format::Csv;
    const std::string_view separator = csv ? "," : "\t";
    const std::string_view end = csv ? "\r\n" : "\n";
    std::string text;
    const auto cell = [&](std::size_t i, std::string_view value) {
        if (i > 0) text += separator;
        if (csv)
            AppendCsvCell(text, value);
        else
            AppendTsvCell(text, value);
    };
    if (out.header) {
        for (std::size_t i = 0; i < out.fields.size(); ++i) cell(i, FieldName(out.fields[i]));
        text += end;
    }
    std::string number;
    for (const AnswerRow& row : rows) {
        for (std::size_t i = 0; i < out.fields.size(); ++i)
            cell(i, FieldView(row, out.fields[i], number));
        text += end;
        WritePiece(text, write);
    }
    write(text);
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
    switch (field) {
        case Field::Latitude:
        case Field::Longitude:
        case Field::Distance:
            return NumberText(answer, field);
        default: {
            std::string unused;
            return std::string(FieldView(answer, field, unused));
        }
    }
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
