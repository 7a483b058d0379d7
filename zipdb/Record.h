#pragma once
// Record buffers: one row of a table as fixed-width text fields in column order.

#include <string>
#include <string_view>
#include <vector>

#include "zipdb/Layout.h"

namespace zipdb {

// Fills `text` up with spaces or cuts it to `width` characters (code points); a cut never
// splits a UTF-8 character. Invalid UTF-8 bytes count as one character each.
std::string FitText(std::string_view text, std::size_t width);

class Record {
public:
    explicit Record(const Layout& layout);  // every field blank (all spaces)

    const Layout& GetLayout() const { return *layout_; }
    // The record length in characters (sum of the widths).
    std::size_t Length() const { return layout_->RowLength(); }

    // The field's text, always exactly its column's width in characters.
    const std::string& Field(std::size_t column) const { return fields_.at(column); }
    // Assigns a text to a field: filled up with spaces or cut to the width.
    void SetField(std::size_t column, std::string_view text);

private:
    const Layout* layout_;  // not owned: the layout outlives the record
    std::vector<std::string> fields_;
    // Per field: the offset from which it is all spaces (so that a wide field is not
    // blanked whole again on every SetField).
    std::vector<std::size_t> blankFrom_;
};

// A record of one of the system's tables. Its accessors name their columns; the numbers are
// looked up in the table's declared columns while compiling, so an accessor cannot address
// another column than its name says, and a name that is not a column does not compile.
template <const auto& columns, const Layout& (*layout)()>
class SystemRecord : public Record {
public:
    SystemRecord() : Record(layout()) {}

protected:
    static consteval std::size_t ColumnOf(std::string_view name) {
        return ColumnNumber(columns, name);
    }
};

class ZipRecord : public SystemRecord<kQRXInfoColumns, QRXInfoLayout> {
public:
    const std::string& ZipCode() const { return Field(ColumnOf("ZipCode")); }
    const std::string& State() const { return Field(ColumnOf("State")); }
    const std::string& Area() const { return Field(ColumnOf("Area")); }
    const std::string& City() const { return Field(ColumnOf("City")); }
    const std::string& County() const { return Field(ColumnOf("County")); }
    const std::string& AreaCode() const { return Field(ColumnOf("AreaCode")); }
    void SetZipCode(std::string_view v) { SetField(ColumnOf("ZipCode"), v); }
    void SetState(std::string_view v) { SetField(ColumnOf("State"), v); }
    void SetArea(std::string_view v) { SetField(ColumnOf("Area"), v); }
    void SetCity(std::string_view v) { SetField(ColumnOf("City"), v); }
    void SetCounty(std::string_view v) { SetField(ColumnOf("County"), v); }
    void SetAreaCode(std::string_view v) { SetField(ColumnOf("AreaCode"), v); }
};

class ExtraRecord : public SystemRecord<kTAXinfoColumns, TAXinfoLayout> {
public:
    const std::string& ZipCode() const { return Field(ColumnOf("ZipCode")); }
    const std::string& TaxNum() const { return Field(ColumnOf("TaxNum")); }
    const std::string& Notes() const { return Field(ColumnOf("Notes")); }
    const std::string& Hold1() const { return Field(ColumnOf("Hold1")); }
    const std::string& Hold2() const { return Field(ColumnOf("Hold2")); }
    void SetZipCode(std::string_view v) { SetField(ColumnOf("ZipCode"), v); }
    void SetTaxNum(std::string_view v) { SetField(ColumnOf("TaxNum"), v); }
    void SetNotes(std::string_view v) { SetField(ColumnOf("Notes"), v); }
    void SetHold1(std::string_view v) { SetField(ColumnOf("Hold1"), v); }
    void SetHold2(std::string_view v) { SetField(ColumnOf("Hold2"), v); }
};

class MemoRecord : public SystemRecord<kMEMOColumns, MEMOLayout> {
public:
    const std::string& ZipCode() const { return Field(ColumnOf("ZipCode")); }
    const std::string& MemoText() const { return Field(ColumnOf("MemoText")); }
    void SetZipCode(std::string_view v) { SetField(ColumnOf("ZipCode"), v); }
    void SetMemoText(std::string_view v) { SetField(ColumnOf("MemoText"), v); }
};

}  // namespace zipdb
