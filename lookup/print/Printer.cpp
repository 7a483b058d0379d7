/*
 * Turns report text into lines a printer can take and fills values into column layouts. Print
 * cleans the text with PrinterText and hands it to PutLine, which the destination implements; the
 * layout form first builds its line with ColumnTemplate::Fill.
 */
#include "lookup/print/Printer.h"

#include <stdexcept>

#include "base/Utf8.h"
#include "zipdb/Record.h"

namespace print {

std::string PrinterText(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    std::size_t column = 0;  // characters written so far on this line
    for (std::size_t i = 0; i < line.size();) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte >= 0x20 && byte < 0x7F) {  // the common case: printable ASCII
            out += line[i++];
            ++column;
            continue;
        }
        const base::utf8::Char c = base::utf8::Decode(line, i);
        const std::string_view bytes = line.substr(i, c.length);
        i += c.length;
        // A carriage return that belongs to a line end is dropped; one elsewhere falls through and
        // becomes "?".
        if (c.codePoint == '\r' && (i == line.size() || line[i] == '\n')) continue;
        if (c.codePoint == '\t') {
            // Tab stops stand every 8 columns: from column 5 three blanks lead to 8, from column 8
            // eight lead to 16.
            const std::size_t next = (column / 8 + 1) * 8;
            out.append(next - column, ' ');
            column = next;
            continue;
        }
        const bool control = c.codePoint < 0x20 || c.codePoint == 0x7F ||
                             (c.codePoint >= 0x80 && c.codePoint < 0xA0);
        // A line feed inside the text becomes "?" too, so one call to Print stays one line.
        if (!c.valid || control) {
            out += '?';
        } else {
            out += bytes;
        }
        ++column;
    }
    return out;
}

// A field is two backslashes with nothing but blanks between, and its width counts both: two
// blanks between them give 4. A backslash without such a partner is literal text.
ColumnTemplate::ColumnTemplate(std::string_view pattern) {
    std::string literal;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\') {
            const std::size_t blanks = pattern.find_first_not_of(' ', i + 1);
            if (blanks != std::string_view::npos && pattern[blanks] == '\\') {
                if (!literal.empty()) parts_.push_back({std::move(literal), 0});
                literal.clear();
                parts_.push_back({"", blanks - i + 1});
                ++fieldCount_;
                i = blanks;
                continue;
            }
        }
        literal += pattern[i];
    }
    if (!literal.empty()) parts_.push_back({std::move(literal), 0});
}

std::string ColumnTemplate::Fill(std::initializer_list<std::string_view> values) const {
    if (values.size() != fieldCount_) {
        throw std::invalid_argument("a template of " + std::to_string(fieldCount_) +
                                    " fields given " + std::to_string(values.size()) + " values");
    }
    std::string line;
    auto value = values.begin();
    for (const Part& part : parts_) {
        // Width 0 marks literal text, as a field is at least 2 wide; a value is used up only at a
        // field.
        line += part.width == 0 ? part.literal : zipdb::FitText(*value++, part.width);
    }
    return line;
}

std::string TemplateField(std::size_t width) {
    // Without this check width - 2 would wrap round to a huge unsigned number.
    if (width < 2) throw std::invalid_argument("a template field is at least 2 characters wide");
    return "\\" + std::string(width - 2, ' ') + "\\";
}

void Printer::Print(std::string_view text) { PutLine(PrinterText(text)); }

void Printer::Print(const ColumnTemplate& layout, std::initializer_list<std::string_view> values) {
    Print(layout.Fill(values));
}

// Goes past PrinterText, which would turn the form feed into "?".
void Printer::PrintFormFeed() { PutLine(std::string_view(&kFormFeed, 1)); }

}  // namespace print
