/*
 * Builds table layouts, checks them, and turns them into bytes and back. Declared columns and
 * parsed bytes both end in the Layout constructor that takes a column vector, which runs Validate,
 * so a layout built from columns meets the same rules wherever they came from. Serialize and Parse
 * mirror each other field by field, and a change to one needs the same change in the other. The
 * built-in layouts, index lists and table list are static objects made on first use and handed out
 * by reference.
 */
#include "zipdb/Layout.h"

#include <algorithm>

#include "base/NoCase.h"
#include "base/SafeText.h"
#include "zipdb/Engine.h"

namespace zipdb {

namespace {

[[noreturn]] void Malformed(const std::string& why) {
    throw EngineError("malformed table layout: " + why);
}

void Validate(const std::vector<Column>& columns) {
    if (columns.empty()) Malformed("no columns");
    // The serialized count has 16 bits: 65,536 columns would be written as 0.
    if (columns.size() > 0xFFFF) Malformed("more than 65535 columns");
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        const std::string which = "column " + std::to_string(i + 1);
        // Parse casts whatever byte it reads to ColumnKind, so an unknown kind is first caught
        // here.
        if (c.kind != ColumnKind::Text && c.kind != ColumnKind::LongText) {
            Malformed(which + " has the unknown kind " + std::to_string(int(c.kind)));
        }
        if (c.width == 0) Malformed(which + " has the width 0");
        if (c.name.empty()) Malformed(which + " has no name");
        // A zero byte ends the name in the serialized form, so one inside it would cut the name
        // short and shift every later field.
        if (c.name.find('\0') != std::string::npos)
            Malformed(which + " has a zero byte in its name");
        // Comparing with earlier columns only meets each pair once. Case is ignored because
        // FindColumn ignores it too, and its answer must be unambiguous.
        for (std::size_t j = 0; j < i; ++j) {
            if (base::EqualNoCase(columns[j].name, c.name)) {
                Malformed("two columns are named " + base::SafeText(c.name));
            }
        }
    }
}

// Reads the serialized form front to back; every read checks what is left.
class Reader {
public:
    // Keeps only a view: the bytes must outlive the reader.
    explicit Reader(std::string_view bytes) : s_(bytes) {}
    std::uint8_t Byte() {
        if (s_.empty()) Malformed("it ends too early");
        const auto b = static_cast<std::uint8_t>(s_[0]);
        s_.remove_prefix(1);
        return b;
    }
    std::uint16_t Word() {  // low byte first
        // Read in its own statement because the operands of | have no fixed order of evaluation.
        // The bytes 00 40 (hex) give 0x4000, or 16384.
        const std::uint16_t lo = Byte();
        return std::uint16_t(lo | Byte() << 8);
    }
    std::string Name() {
        const std::size_t end = s_.find('\0');
        if (end == std::string_view::npos) Malformed("a column name has no ending zero byte");
        std::string name(s_.substr(0, end));
        // Skips the zero byte as well. An empty name passes here and is refused by Validate.
        s_.remove_prefix(end + 1);
        return name;
    }
    bool AtEnd() const { return s_.empty(); }

private:
    std::string_view s_;
};

Layout Declared(std::span<const ColumnSpec> specs) {
    std::vector<Column> columns;
    columns.reserve(specs.size());
    for (const ColumnSpec& c : specs) columns.push_back({c.kind, c.width, std::string(c.name)});
    return Layout(std::move(columns));
}

}  // namespace

Layout::Layout(std::vector<Column> columns) : columns_(std::move(columns)) { Validate(columns_); }

// For QRXInfo this is 10 + 2 + 28 + 25 + 25 + 3 = 93.
std::size_t Layout::RowLength() const {
    std::size_t n = 0;
    for (const Column& c : columns_) n += c.width;
    return n;
}

int Layout::FindColumn(std::string_view name) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (base::EqualNoCase(columns_[i].name, name)) return int(i);
    }
    return -1;
}

std::string Layout::Serialize() const {
    std::string out;
    auto word = [&](std::size_t v) {
        out += char(v & 0xFF);
        out += char(v >> 8 & 0xFF);
    };
    word(columns_.size());
    for (const Column& c : columns_) {
        out += char(c.kind);
        word(c.width);
        out += c.name;
        out += '\0';
    }
    return out;
}

Layout Layout::Parse(std::string_view bytes) {
    Reader r(bytes);
    const std::uint16_t count = r.Word();
    std::vector<Column> columns;
    // Room only for the columns the bytes can hold (each takes at least four): a damaged
    // count must not make a few bytes allocate room for 65,535 columns.
    columns.reserve(std::min<std::size_t>(count, bytes.size() / 4));
    for (std::uint16_t i = 0; i < count; ++i) {
        Column c;
        c.kind = ColumnKind(r.Byte());
        c.width = r.Word();
        c.name = r.Name();
        columns.push_back(std::move(c));
    }
    // Leftover bytes mean the count and the data disagree, so the whole input is refused.
    if (!r.AtEnd()) Malformed("bytes follow the last column");
    return Layout(std::move(columns));
}

const Layout& QRXInfoLayout() {
    static const Layout layout = Declared(kQRXInfoColumns);
    return layout;
}

const Layout& TAXinfoLayout() {
    static const Layout layout = Declared(kTAXinfoColumns);
    return layout;
}

const Layout& MEMOLayout() {
    static const Layout layout = Declared(kMEMOColumns);
    return layout;
}

const std::vector<IndexDef>& QRXInfoIndexes() {
    // Key column order matters: PlanLookup seeks on leading columns, so STATE finds a state's
    // rows, or one city within it, as one range. It also picks indexes by these names.
    static const std::vector<IndexDef> indexes = {
        {"ZIP", {"ZipCode"}},
        {"STATE", {"State", "City"}},
        {"Place", {"Area", "State"}},
        {"City", {"City", "ZipCode"}},
        {"County", {"County", "State", "ZipCode"}},
        {"AreaCode", {"AreaCode", "State", "City", "ZipCode"}},
    };
    return indexes;
}

const std::vector<IndexDef>& TAXinfoIndexes() {
    static const std::vector<IndexDef> indexes = {{"ZipCode", {"ZipCode"}}, {"TaxNum", {"TaxNum"}}};
    return indexes;
}

const std::vector<IndexDef>& MEMOIndexes() {
    static const std::vector<IndexDef> indexes = {{"ZipCode", {"ZipCode"}}};
    return indexes;
}

const std::vector<SystemTable>& SystemTables() {
    // Each entry refers to the static objects above. They are completed while this list is being
    // built, and so are destroyed after it.
    static const std::vector<SystemTable> tables = {
        {"QRXInfo", QRXInfoLayout(), QRXInfoIndexes()},
        {"TAXinfo", TAXinfoLayout(), TAXinfoIndexes()},
        {"MEMO", MEMOLayout(), MEMOIndexes()},
    };
    return tables;
}

// The pointer leads into the static list and stays valid until the program ends; the caller must
// not delete it.
const SystemTable* FindSystemTable(std::string_view tableName) {
    for (const SystemTable& t : SystemTables()) {
        if (base::EqualNoCase(t.name, tableName)) return &t;
    }
    return nullptr;
}

}  // namespace zipdb
