/*
 * Loads the postal codes, localities, primary area codes and area-code centroids from their source
 * files, and refuses a file that looks damaged, cut off or wrong. Each file is read whole and
 * checked as UTF-8 before it is parsed. The tab-separated ones then pass line by line through a
 * shared row reader, which checks the column count and hands the fields to a callback that
 * validates and stores them. The area-code list is JSON and is parsed by the nlohmann library
 * instead. Every reader ends with a size check against the caller's minimum, and bad content is
 * reported as a PrepError naming the file.
 */
#include "tools/qrxprep/Sources.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/FileError.h"
#include "base/RegularFile.h"
#include "base/Utf8.h"
#include "tools/qrxprep/PrepError.h"

namespace qrxprep {
namespace {

// The largest source is under 3 MB; anything far beyond is not a source file.
constexpr std::size_t MaxSourceBytes = 64 * 1024 * 1024;

std::string NameOf(const std::filesystem::path& file) { return file.filename().string(); }

// Keeps empty fields, so n tabs always give n + 1 fields and the column check can rely on the
// count: "a", tab, tab, "b" gives three. The fields are views into `line` and live no longer than
// its text.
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
    // Empty lines are counted too, so the numbers match what an editor shows. A line end at the
    // very end of the content does not start another line.
    int number = 0;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        std::string_view line =
            content.substr(start, end == content.npos ? content.npos : end - start);
        // Without this the CR would stick to the last column and fail its checks.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        each(line, ++number);
        if (end == content.npos) break;
        start = end + 1;
    }
}

[[noreturn]] void BadLine(const std::filesystem::path& file, int line, const std::string& what) {
    throw PrepError(NameOf(file) + " line " + std::to_string(line) + ": " + what);
}

// Calls `each(fields, number)` for every non-empty line of a tab-separated source of
// `columns` columns, leaving out a first line whose first field is `header` (if given).
template <typename Each>
void ForEachRow(const std::filesystem::path& file, std::size_t columns, std::string_view header,
                Each each) {
    // The string returned by ReadSourceFile is a temporary that lives until this call ends. The
    // fields handed to `each` point into it, so whatever is to be kept must be copied there.
    ForEachLine(ReadSourceFile(file), [&](std::string_view line, int number) {
        if (line.empty()) return;
        std::vector<std::string_view> fields = SplitTabs(line);
        // Comes before the header test, so a header line needs the right number of columns as
        // well.
        if (fields.size() != columns)
            BadLine(file, number, "expected " + std::to_string(columns) + " tab-separated columns");
        if (number == 1 && !header.empty() && fields[0] == header) return;
        each(fields, number);
    });
}

// Exactly `count` ASCII digits, so an empty text fails for any count above zero.
bool IsDigits(std::string_view text, std::size_t count) {
    return text.size() == count &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// from_chars ignores the locale and stops at the first character it cannot use, so the end must be
// compared: "42.1x" would otherwise pass as 42.1.
bool ParseDegrees(std::string_view text, double& value) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

// Refuses a source without rows, or with far fewer rows or states than `least`.
void CheckSize(const std::filesystem::path& file, SourceSize got, SourceSize least,
               const char* rowWord) {
    // Applies even when `least` is zero, so no reader returns an empty result.
    if (got.rows == 0) throw PrepError(NameOf(file) + ": holds no " + rowWord);
    if (got.rows >= least.rows && got.states >= least.states) return;
    const auto states = [&](SourceSize size) {
        // A minimum of zero states means that states are not checked, and the message then leaves
        // them out.
        return least.states == 0 ? std::string() : " of " + WithCommas(size.states) + " states";
    };
    throw PrepError(NameOf(file) + ": " + WithCommas(got.rows) + " " + rowWord + states(got) +
                    ", far fewer than the " + WithCommas(least.rows) + states(least) +
                    " expected: the file is cut off or not the right one");
}

// Counts distinct states; items with an empty state code add nothing.
template <typename Items, typename StateOf>
std::size_t CountStates(const Items& items, StateOf stateOf) {
    std::set<std::string> states;
    for (const auto& item : items)
        if (!stateOf(item).empty()) states.insert(stateOf(item));
    return states.size();
}

}  // namespace

std::string WithCommas(std::size_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes wherever the number of digits still to come is a multiple of three: 1234567
        // gets one before the 2 and one before the 5, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string ReadSourceFile(const std::filesystem::path& file) {
    std::string content;
    try {
        content = base::ReadWholeFile(file, MaxSourceBytes);
    } catch (const base::FileError& error) {
        // Callers have to handle only PrepError, whether the file cannot be read or its content is
        // bad.
        throw PrepError(error.what());
    }
    // Decodes the whole text just to validate it, counting line feeds on the way so that the
    // message can name the line of the first bad byte.
    int line = 1;
    for (std::size_t i = 0; i < content.size();) {
        const base::utf8::Char c = base::utf8::Decode(content, i);
        if (!c.valid) BadLine(file, line, "not UTF-8 text (the file is damaged or not a source)");
        line += c.codePoint == '\n';
        i += c.length;
    }
    return content;
}

std::vector<PostalCode> ReadPostalCodes(const std::filesystem::path& file,
                                        const std::set<std::string>& countries, SourceSize least) {
    std::vector<PostalCode> codes;
    const std::string name = NameOf(file);
    // country, postal code, place, state name, state code, county, county code, community,
    // community code, latitude, longitude, accuracy
    ForEachRow(file, 12, "", [&](const std::vector<std::string_view>& f, int number) {
        // One row of a country not in `countries` refuses the whole file; such rows are not
        // skipped.
        if (!countries.contains(std::string(f[0])))
            BadLine(file, number, "a postal code of another country (" + std::string(f[0]) + ")");
        if (!IsDigits(f[1], 5)) BadLine(file, number, "postal code is not five digits");
        PostalCode code;
        code.zipCode = f[1];
        code.place = f[2];
        code.stateCode = f[4];
        code.county = f[5];
        if (!ParseDegrees(f[9], code.latitude) || !ParseDegrees(f[10], code.longitude))
            BadLine(file, number, "bad latitude or longitude");
        // The accuracy mark may be missing, but when present it must be a single digit.
        if (!f[11].empty() && !IsDigits(f[11], 1)) BadLine(file, number, "bad accuracy mark");
        code.accuracy = f[11];
        code.sourceFile = name;
        code.sourceLine = number;
        codes.push_back(std::move(code));
    });
    CheckSize(file, {codes.size(), CountStates(codes, [](auto& c) { return c.stateCode; })}, least,
              "postal codes");
    return codes;
}

std::map<std::string, Locality> ReadLocalities(const std::filesystem::path& file,
                                               SourceSize least) {
    std::map<std::string, Locality> localities;
    // zip, locality, state, county, counties_all
    ForEachRow(file, 5, "zip", [&](const std::vector<std::string_view>& f, int number) {
        if (!IsDigits(f[0], 5)) BadLine(file, number, "zip is not five digits");
        // emplace keeps the first row of a zip code and ignores later ones, so the size check
        // below counts distinct zip codes, not lines.
        localities.emplace(std::string(f[0]), Locality{std::string(f[1]), std::string(f[2])});
    });
    CheckSize(
        file,
        {localities.size(), CountStates(localities, [](auto& l) { return l.second.stateCode; })},
        least, "zip codes");
    return localities;
}

std::map<std::string, std::string> ReadPrimaryAreaCodes(const std::filesystem::path& file,
                                                        SourceSize least) {
    std::map<std::string, std::string> primaries;
    // zip, area codes
    ForEachRow(file, 2, "zip", [&](const std::vector<std::string_view>& f, int number) {
        if (!IsDigits(f[0], 5)) BadLine(file, number, "zip is not five digits");
        // Checks each code in the list, though only the first is kept. For "413|508" the first
        // pass tests characters 0 to 2 and the second starts at 4, where the missing bar makes
        // substr run to the end. An empty list or a trailing bar fails, because the piece is then
        // empty.
        for (std::size_t start = 0;;) {
            const std::size_t bar = f[1].find('|', start);
            if (!IsDigits(f[1].substr(start, bar - start), 3))
                BadLine(file, number, "area codes are not three digits each, separated by |");
            if (bar == std::string_view::npos) break;
            start = bar + 1;
        }
        // The loop has already proved that the first three characters are a whole code. The first
        // row of a repeated zip code wins.
        primaries.emplace(std::string(f[0]), std::string(f[1].substr(0, 3)));
    });
    // This source has no state column, so `least.states` must be 0 here; any higher minimum would
    // refuse every file.
    CheckSize(file, {primaries.size(), 0}, least, "zip codes");
    return primaries;
}

std::vector<AreaCodeCentroid> ReadAreaCodes(const std::filesystem::path& file, SourceSize least) {
    const std::string name = NameOf(file);
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(ReadSourceFile(file));
    } catch (const nlohmann::json::exception& error) {
        // "[json.exception.parse_error.101] parse error at line 3, column 7: ..."
        std::string what = error.what();
        throw PrepError(name + ": not valid JSON: " + what.substr(what.find("] ") + 2));
    }
    if (!root.is_object()) throw PrepError(name + ": expected an object of area codes");
    std::vector<AreaCodeCentroid> codes;
    for (const auto& [code, entry] : root.items()) {
        const auto text = [&](const char* key) -> std::string {
            auto found = entry.find(key);
            return found != entry.end() && found->is_string() ? found->get<std::string>() : "";
        };
        // Must come before the type test: find on a value that is not an object gives end(), so
        // such an entry would be skipped silently as not local.
        if (!entry.is_object()) throw PrepError(name + ": area code " + code + " is not an object");
        // Skipped before the checks below, so codes of other types may lack a state or a location.
        if (text("type") != "local") continue;
        auto location = entry.find("location");
        // The order matters: each member is known to exist before [] reads it, and the location is
        // known to be an object before its members are looked up.
        bool placed = location != entry.end() && location->is_object() &&
                      location->contains("latitude") && (*location)["latitude"].is_number() &&
                      location->contains("longitude") && (*location)["longitude"].is_number();
        if (!IsDigits(code, 3) || text("stateCode").empty() || !placed)
            throw PrepError(name + ": area code " + code + " lacks a state or a location");
        codes.push_back({code, text("stateCode"), (*location)["latitude"].get<double>(),
                         (*location)["longitude"].get<double>()});
    }
    // Only the local codes kept above count towards the minimum, not all entries of the list.
    CheckSize(file, {codes.size(), CountStates(codes, [](auto& c) { return c.stateCode; })}, least,
              "local area codes");
    return codes;
}

}  // namespace qrxprep
