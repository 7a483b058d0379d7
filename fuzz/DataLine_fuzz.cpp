// A data file of any bytes, read the way the generator reads QRX1.DAT: every line decoded,
// checked for control characters, split into its fields and put into a ZipRecord.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/Utf8.h"
#include "fuzz/Checks.h"
#include "fuzz/TemporaryFolder.h"
#include "generator/DataFile.h"
#include "generator/DataLine.h"
#include "generator/GenerationError.h"

namespace {

bool IsPadding(char c) { return c == ' ' || c == '\t' || c == '\0'; }
bool OnlyPadding(std::string_view s) {
    for (char c : s)
        if (!IsPadding(c)) return false;
    return true;
}

void CheckDecoding(std::string_view stored) {
    bool tooHigh = false;
    for (char c : stored) {
        const auto b = static_cast<unsigned char>(c);
        tooHigh = tooHigh ||
                  (b > 255 - generator::ShiftAmount && b != 13 && b != 10 && b != 32 && b != 124);
    }
    std::string decoded;
    try {
        decoded = generator::DecodeLine(stored);
    } catch (const generator::GenerationError&) {
        FUZZ_CHECK(tooHigh);
        return;
    }
    FUZZ_CHECK(!tooHigh);
    FUZZ_CHECK(decoded.size() == stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const int shift =
            static_cast<unsigned char>(decoded[i]) - static_cast<unsigned char>(stored[i]);
        FUZZ_CHECK(shift == 0 || shift == generator::ShiftAmount);
    }
}

// One LineFields and one ZipRecord for every line, as the generator keeps them: what an
// earlier line left there must never reach the record of a later one.
generator::LineFields fields;
zipdb::ZipRecord record;

// The fields of a line: every field but the last filled one is the text up to the next
// "|"; the split stops at the first empty field, after which only padding or a "|" follows.
void CheckSplit(std::string_view decoded) {
    fields.Split(decoded);
    const int filled = fields.Filled();
    FUZZ_CHECK(filled >= 1 && filled <= generator::LineFields::Capacity);
    std::string joined;
    for (int k = 1; k <= filled; ++k) {
        const std::string& entry = fields.Entry(k);
        FUZZ_CHECK(entry.find('|') == std::string::npos);
        FUZZ_CHECK(!entry.empty() || k == filled);
        if (entry.empty()) break;
        if (k > 1) joined += '|';
        joined += entry;
    }
    FUZZ_CHECK(decoded.substr(0, joined.size()) == joined);
    if (filled < generator::LineFields::Capacity) {
        std::string_view rest = decoded.substr(joined.size());
        if (!joined.empty()) {
            FUZZ_CHECK(rest.empty() || rest[0] == '|');
            if (!rest.empty()) rest.remove_prefix(1);
        }
        FUZZ_CHECK(OnlyPadding(rest) || rest[0] == '|');
    }

    // Each column holds its entry's bytes as Latin-1 characters, cut or filled with spaces
    // to its width; the columns after the line's fields are blank.
    generator::FillZipRecord(fields, record);
    for (int k = 1; k <= 6; ++k) {
        const auto column = static_cast<std::size_t>(k - 1);
        const std::string& field = record.Field(column);
        const std::size_t width = record.GetLayout().Columns()[column].width;
        const std::string_view entry = k <= filled ? fields.Entry(k) : std::string_view();
        std::size_t at = 0, i = 0;
        for (; at < field.size(); ++i) {
            const base::utf8::Char c = base::utf8::Decode(field, at);
            FUZZ_CHECK(c.valid);
            const char32_t expected =
                i < entry.size() ? static_cast<unsigned char>(entry[i]) : U' ';
            FUZZ_CHECK(c.codePoint == expected);
            at += c.length;
        }
        FUZZ_CHECK(i == width);
    }
}

void CheckLine(std::string_view line) {
    CheckDecoding(line);
    std::string decoded;
    try {
        decoded = generator::DecodeLine(line);
    } catch (const generator::GenerationError&) {
        return;
    }
    const std::size_t control = generator::FindControlCharacter(decoded);
    for (std::size_t i = 0; i < decoded.size() && i < control; ++i) {
        const auto b = static_cast<unsigned char>(decoded[i]);
        FUZZ_CHECK(b >= 32 || b == '\t');
    }
    if (control != std::string::npos) {
        FUZZ_CHECK(control < decoded.size());
        const auto b = static_cast<unsigned char>(decoded[control]);
        FUZZ_CHECK(b < 32 && b != '\t');
    }
    // The generator refuses a line with a control character; the split must hold anyway.
    CheckSplit(decoded);

    // NextField from any position: the field and the new position stay inside the text.
    int position = decoded.empty() ? 0 : static_cast<unsigned char>(decoded[0]) % 8 - 2;
    const int start = position;
    const std::string_view field = generator::NextField(position, decoded);
    FUZZ_CHECK(field.size() <= decoded.size());
    FUZZ_CHECK(position == start || (position >= 1 && position <= int(decoded.size()) + 1));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // DataFile finds QRX1.DAT in the current folder.
    std::filesystem::current_path(fuzz::TemporaryFolder("dataline-fuzz"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckLine(bytes);  // the whole input as one line, line ends and all

    {
        std::ofstream out("QRX1.DAT", std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    try {
        generator::DataFile file(1);
        std::string line;
        std::size_t total = 0;
        while (file.NextLine(line)) {
            FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
            total += line.size() + 1;
            FUZZ_CHECK(total <= size);
            CheckLine(line);
        }
    } catch (const generator::GenerationError&) {
        // A file cut off after its last line end, or a line too long: refused by name.
    }
    return 0;
}
