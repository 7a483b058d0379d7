#pragma once
// Table layouts: the column kinds, widths and names of the three tables, in column order,
// and the serialized form in which the programs hand a layout to the engine.

#include <cstdint>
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

const Layout& QRXInfoLayout();  // ZipCode 10, State 2, Area 28, City 25, County 25, AreaCode 3
const Layout& TAXinfoLayout();  // ZipCode 10, TaxNum 100, Notes 100, Hold1 10, Hold2 10
const Layout& MEMOLayout();     // ZipCode 10, MemoText 16384 (long text)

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
