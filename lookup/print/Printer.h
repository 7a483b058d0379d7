#pragma once
// The printer output stream that every report writes to. Each print statement is one line;
// a page break is a line holding only the form feed. Where the lines go is the
// implementation's: a plain list (PrintedLines, for the layouts and their tests) or the
// printer itself (PrintJob). Both receive the lines already made printable (PrinterText).

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace print {

inline constexpr char kFormFeed = '\f';

// The text of one printed line as it goes to the printer, without its line end: a CR
// before the line's end or before an LF is dropped, a tab becomes the spaces up to the
// next multiple of 8 columns (columns are characters), and every other control character
// (LF included: a print statement is one line; the form feed too, which only PrintFormFeed
// puts on a line of its own), DEL, C1 controls and malformed UTF-8 bytes become "?".
std::string PrinterText(std::string_view line);

// A line layout of fixed-width fields with literal text between them. In the pattern a
// "\", n spaces and a "\" make a field of n + 2 characters; everything else is literal.
class ColumnTemplate {
public:
    explicit ColumnTemplate(std::string_view pattern);

    std::size_t FieldCount() const { return fieldCount_; }
    // Each value fills the next field from its first position, filled up with spaces or
    // cut to the width by characters (never inside a UTF-8 character); literal text is
    // copied. Throws std::invalid_argument unless there is one value per field.
    std::string Fill(std::initializer_list<std::string_view> values) const;

private:
    struct Part {
        std::string literal;    // when width == 0
        std::size_t width = 0;  // a field's width
    };
    std::vector<Part> parts_;
    std::size_t fieldCount_ = 0;
};

// The pattern of one field `width` characters wide (2 or more), to build templates with:
// TemplateField(3) is "\ \".
std::string TemplateField(std::size_t width);

class Printer {
public:
    virtual ~Printer() = default;

    // One print statement: the text on a line of its own.
    void Print(std::string_view text = {});
    void Print(const ColumnTemplate& layout, std::initializer_list<std::string_view> values);
    // A page break: a line holding only the form feed.
    void PrintFormFeed();

protected:
    // One printable line (see PrinterText), without its line end. May throw PrintError.
    virtual void PutLine(std::string_view line) = 0;
};

// The lines of a report kept in memory.
class PrintedLines : public Printer {
public:
    const std::vector<std::string>& Lines() const { return lines_; }

protected:
    void PutLine(std::string_view line) override { lines_.emplace_back(line); }

private:
    std::vector<std::string> lines_;
};

}  // namespace print
