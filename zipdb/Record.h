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
    const Layout* layout_;  // one of the static layouts; outlives every record
    std::vector<std::string> fields_;
};

class ZipRecord : public Record {
public:
    ZipRecord() : Record(QRXInfoLayout()) {}
    const std::string& ZipCode() const { return Field(0); }
    const std::string& State() const { return Field(1); }
    const std::string& Area() const { return Field(2); }
    const std::string& City() const { return Field(3); }
    const std::string& County() const { return Field(4); }
    const std::string& AreaCode() const { return Field(5); }
    void SetZipCode(std::string_view v) { SetField(0, v); }
    void SetState(std::string_view v) { SetField(1, v); }
    void SetArea(std::string_view v) { SetField(2, v); }
    void SetCity(std::string_view v) { SetField(3, v); }
    void SetCounty(std::string_view v) { SetField(4, v); }
    void SetAreaCode(std::string_view v) { SetField(5, v); }
};

class ExtraRecord : public Record {
public:
    ExtraRecord() : Record(TAXinfoLayout()) {}
    const std::string& ZipCode() const { return Field(0); }
    const std::string& TaxNum() const { return Field(1); }
    const std::string& Notes() const { return Field(2); }
    const std::string& Hold1() const { return Field(3); }
    const std::string& Hold2() const { return Field(4); }
    void SetZipCode(std::string_view v) { SetField(0, v); }
    void SetTaxNum(std::string_view v) { SetField(1, v); }
    void SetNotes(std::string_view v) { SetField(2, v); }
    void SetHold1(std::string_view v) { SetField(3, v); }
    void SetHold2(std::string_view v) { SetField(4, v); }
};

class MemoRecord : public Record {
public:
    MemoRecord() : Record(MEMOLayout()) {}
    const std::string& ZipCode() const { return Field(0); }
    const std::string& MemoText() const { return Field(1); }
    void SetZipCode(std::string_view v) { SetField(0, v); }
    void SetMemoText(std::string_view v) { SetField(1, v); }
};

}  // namespace zipdb
