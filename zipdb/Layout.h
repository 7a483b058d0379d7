#pragma once
// Table layouts: the column kinds, widths and names of the three tables, in column order,
// and the serialized form in which the programs hand a layout to the engine.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zipdb {

enum class ColumnKind : std::uint8_t {
    Text = 12,     // fixed-width text, may be indexed
    LongText = 8,  // long text, never indexed or compared
};

struct Column {
    ColumnKind kind;
    std::uint16_t width;  // in characters (code points)
    std::string name;
    bool operator==(const Column&) const = default;
};

class Layout {
public:
    Layout() = default;
    explicit Layout(std::vector<Column> columns);

    const std::vector<Column>& Columns() const { return columns_; }
    std::size_t ColumnCount() const { return columns_.size(); }
    // Sum of the column widths: the record length in characters.
    std::size_t RowLength() const;
    // Index of the column whose name equals `name` ignoring case; -1 when none.
    int FindColumn(std::string_view name) const;

    // 16-bit column count, then per column: kind byte, 16-bit width (low byte first),
    // name ending in a zero byte.
    std::string Serialize() const;
    // Parses a serialized layout; throws EngineError on any malformed input (truncation,
    // unknown kind, zero width, empty or duplicate names, trailing bytes).
    static Layout Parse(std::string_view bytes);

    bool operator==(const Layout&) const = default;

private:
    std::vector<Column> columns_;
};

// A column of one of the system's tables as the code declares it. The record classes take
// their column numbers from these tables by name (ColumnNumber), so they cannot get out of
// step with the layouts.
struct ColumnSpec {
    ColumnKind kind;
    std::uint16_t width;
    std::string_view name;
};

inline constexpr ColumnSpec kQRXInfoColumns[] = {
    {ColumnKind::Text, 10, "ZipCode"}, {ColumnKind::Text, 2, "State"},
    {ColumnKind::Text, 28, "Area"},    {ColumnKind::Text, 25, "City"},
    {ColumnKind::Text, 25, "County"},  {ColumnKind::Text, 3, "AreaCode"},
};
inline constexpr ColumnSpec kTAXinfoColumns[] = {
    {ColumnKind::Text, 10, "ZipCode"}, {ColumnKind::Text, 100, "TaxNum"},
    {ColumnKind::Text, 100, "Notes"},  {ColumnKind::Text, 10, "Hold1"},
    {ColumnKind::Text, 10, "Hold2"},
};
inline constexpr ColumnSpec kMEMOColumns[] = {
    {ColumnKind::Text, 10, "ZipCode"},
    {ColumnKind::LongText, 16384, "MemoText"},
};

// The number of the column named exactly `name`, from 0. Evaluated while compiling: a name
// that is not in `columns` does not compile.
consteval std::size_t ColumnNumber(std::span<const ColumnSpec> columns, std::string_view name) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name == name) return i;
    }
    throw "no column of that name";
}

// The layouts built from the tables above.
const Layout& QRXInfoLayout();
const Layout& TAXinfoLayout();
const Layout& MEMOLayout();

// An index definition: name as created and key columns in order.
struct IndexDef {
    std::string name;
    std::vector<std::string> columns;
};

// The six QRXInfo indexes in the order they are always created.
const std::vector<IndexDef>& QRXInfoIndexes();
const std::vector<IndexDef>& TAXinfoIndexes();  // ZipCode, TaxNum
const std::vector<IndexDef>& MEMOIndexes();     // ZipCode

// The three tables of the system: what a file holding one of them must contain, exactly.
struct SystemTable {
    std::string_view name;  // "QRXInfo", "TAXinfo", "MEMO"
    const Layout& layout;
    const std::vector<IndexDef>& indexes;
};
const std::vector<SystemTable>& SystemTables();
// The system table of that name (matched ignoring case), or null.
const SystemTable* FindSystemTable(std::string_view tableName);

}  // namespace zipdb
