#include "tools/qrxprep/Sources.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

#include "tools/qrxprep/Json.h"
#include "tools/qrxprep/PrepError.h"

namespace qrxprep {
namespace {

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == line.npos ? line.npos : tab - start));
        if (tab == line.npos) return fields;
        start = tab + 1;
    }
}

// Calls `each(line, number)` for every line of `content` (LF or CR LF ends a line).
template <typename Each>
void ForEachLine(std::string_view content, Each each) {
    int number = 0;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        std::string_view line =
            content.substr(start, end == content.npos ? content.npos : end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        each(line, ++number);
        if (end == content.npos) break;
        start = end + 1;
    }
}

[[noreturn]] void BadLine(const std::filesystem::path& file, int line, const std::string& what) {
    throw PrepError(file.filename().string() + " line " + std::to_string(line) + ": " + what);
}

bool IsZipCode(std::string_view text) {
    return text.size() == 5 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ParseDegrees(std::string_view text, double& value) {
    std::string digits(text);
    char* end = nullptr;
    value = std::strtod(digits.c_str(), &end);
    return !digits.empty() && end == digits.c_str() + digits.size();
}

}  // namespace

std::string ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PrepError("cannot read " + file.string());
    std::string content(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) throw PrepError("cannot read " + file.string());
    return content;
}

std::vector<PostalCode> ReadPostalCodes(const std::filesystem::path& file) {
    std::vector<PostalCode> codes;
    ForEachLine(ReadWholeFile(file), [&](std::string_view line, int number) {
        if (line.empty()) return;
        std::vector<std::string_view> f = SplitTabs(line);
        // country, postal code, place, state name, state code, county, county code,
        // community, community code, latitude, longitude, accuracy
        if (f.size() != 12) BadLine(file, number, "expected 12 tab-separated columns");
        if (f[0] != "US") BadLine(file, number, "not a US postal code");
        if (!IsZipCode(f[1])) BadLine(file, number, "postal code is not five digits");
        PostalCode code;
        code.zipCode = f[1];
        code.place = f[2];
        code.stateCode = f[4];
        code.county = f[5];
        if (!ParseDegrees(f[9], code.latitude) || !ParseDegrees(f[10], code.longitude))
            BadLine(file, number, "bad latitude or longitude");
        code.sourceLine = number;
        codes.push_back(std::move(code));
    });
    return codes;
}

std::map<std::string, Locality> ReadLocalities(const std::filesystem::path& file) {
    std::map<std::string, Locality> localities;
    ForEachLine(ReadWholeFile(file), [&](std::string_view line, int number) {
        if (line.empty()) return;
        std::vector<std::string_view> f = SplitTabs(line);
        // zip, locality, state, county, counties_all
        if (f.size() != 5) BadLine(file, number, "expected 5 tab-separated columns");
        if (number == 1 && f[0] == "zip") return;  // the header line
        if (!IsZipCode(f[0])) BadLine(file, number, "zip is not five digits");
        localities.emplace(std::string(f[0]), Locality{std::string(f[1]), std::string(f[2])});
    });
    return localities;
}

std::vector<AreaCodeCentroid> ReadAreaCodes(const std::filesystem::path& file) {
    JsonValue root;
    try {
        root = ParseJson(ReadWholeFile(file));
    } catch (const PrepError& error) {
        throw PrepError(file.filename().string() + ": " + error.what());
    }
    if (root.kind != JsonValue::Kind::Object)
        throw PrepError(file.filename().string() + ": expected an object of area codes");
    std::vector<AreaCodeCentroid> codes;
    for (const auto& [code, entry] : root.members) {
        if (entry["type"].text != "local") continue;
        const JsonValue& location = entry["location"];
        const JsonValue& latitude = location["latitude"];
        const JsonValue& longitude = location["longitude"];
        if (code.size() != 3 || entry["stateCode"].kind != JsonValue::Kind::String ||
            latitude.kind != JsonValue::Kind::Number || longitude.kind != JsonValue::Kind::Number)
            throw PrepError(file.filename().string() + ": area code " + code +
                            " lacks a state or a location");
        codes.push_back({code, entry["stateCode"].text, latitude.number, longitude.number});
    }
    return codes;
}

}  // namespace qrxprep
