#pragma once
// The output formats of qrxfind: rows in, text out. Text is for reading on a terminal
// (aligned columns under a header, everything from the files made safe to show); CSV
// (RFC 4180), TSV, JSON and JSON lines pass every text whole, escaped as each format wants.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "find/Fields.h"
#include "zipdb/Lookups.h"

namespace qrxfind {

enum class Format { Text, Csv, Tsv, Json, Jsonl };

// "text", "csv", "tsv", "json", "jsonl"; nullopt for any other name.
std::optional<Format> ParseFormat(std::string_view name);

// One row of an answer: a row of the files, and where it lies.
struct AnswerRow {
    zipdb::FoundRow row;
    std::optional<double> latitude, longitude;
    std::optional<double> distance;  // --near: from the centre, in the unit asked
};

struct Output {
    Format format = Format::Text;
    std::vector<Field> fields;
    bool header = true;   // the header line of text, CSV and TSV
    std::string caption;  // the user field's head in text output
};

// The field's value as text: numbers as written (latitude and longitude to 4 decimals, a
// distance to a tenth); nullopt when there is none (no coordinates).
std::optional<std::string> FieldText(const AnswerRow& row, Field field);

// Writes the answer through `write`, a piece at a time.
void WriteRows(const Output& output, const std::vector<AnswerRow>& rows,
               const std::function<void(std::string_view)>& write);

}  // namespace qrxfind
