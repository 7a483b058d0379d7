/*
 * Turns the parsed command line into one Request, or into a message saying why the options do not
 * fit together. ReadRequest first settles which single lookup is asked for, then refuses options
 * that do not belong to it, then fills the members that this kind of lookup uses, and last the
 * output format and fields. The order matters: later steps dereference option values that earlier
 * checks have shown to be there. The first problem met ends the reading.
 */
#include "find/Request.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/SafeText.h"

namespace qrxfind {

namespace {

// The option names here are the keys ReadRequest asks for, so a name has to change in both places.
// Options with an empty second string are those it only tests for presence. The field list in the
// help is written out by hand, unlike the one in ParseFields' message, so a new field has to be
// added here too.
const base::Usage kUsage{
    "qrxfind",
    {{"ZIP", base::Operand::Count::AnyNumber}},
    {{"dir", "DIR", "read the files of DIR instead of the current folder"},
     {"prefix", "DIGITS", "every zip code that starts with DIGITS"},
     {"city", "NAME", "every row of that city"},
     {"county", "NAME", "every row of that county"},
     {"place", "NAME", "every row of that place name"},
     {"state", "XX",
      "every row of that state; with --city, --county, --place or\n"
      "--area-code: only that state's rows"},
     {"area-code", "NNN", "every row of that telephone area code"},
     {"starts-with", "",
      "the NAME (or NNN) of --city, --county, --place or --area-code\n"
      "is the beginning of the names looked for"},
     {"near", "ZIP", "every zip code within --miles or --km of ZIP, nearest first"},
     {"miles", "N", "the distance of --near, in miles"},
     {"km", "N", "the distance of --near, in kilometres"},
     {"distance", "", "the distance between the two zip codes given"},
     {"format", "FORMAT", "text (the default), csv, tsv, json or jsonl"},
     {"fields", "LIST",
      "the fields to write, in this order, separated by commas:\n"
      "zip,city,place,state,county,area_code,latitude,longitude,\n"
      "distance,user,notes,memo"},
     {"no-header", "", "no header line (text, csv, tsv)"},
     {"memo", "", "the memo too, as the last field"}},
    "Looks zip codes up in QRX.DBZ, with the user field and notes of Tax.Dbz and the\n"
    "memos of MEMO.Dbz, and writes every row found. The files are only read. Names are\n"
    "compared as qrx compares them: case and accents do not count, nor trailing blanks.\n"
    "One lookup per run: the ZIP codes given, or one of --prefix, --city, --county,\n"
    "--place, --state, --area-code, --near and --distance.\n"
    "\n"
    "  qrxfind 49085 60601\n"
    "  qrxfind --city Kalamazoo --state MI --format csv > kalamazoo.csv\n"
    "  qrxfind --near 49085 --miles 25\n",
    "Exit status: 0 when something was found, 1 when nothing was, 2 for a usage error\n"
    "or a file that cannot be read (missing, damaged, not a zip code database, or busy).\n",
    nullptr,
    kFailed};

// A distance: a number of zero or more.
std::optional<double> ReadRadius(const std::string& text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end is compared to refuse
    // "25mi"; it also reads "inf" and "nan", which isfinite refuses. Leading blanks and a plus
    // sign are not accepted.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

}  // namespace

const base::Usage& FindUsage() { return kUsage; }

std::optional<Request> ReadRequest(const base::Arguments& a, std::string& problem) {
    Request r;
    // Sets the message and gives the nullopt to return, so each refusal is one statement.
    const auto fail = [&](std::string text) {
        problem = std::move(text);
        return std::nullopt;
    };
    if (auto dir = a.Value("dir")) r.dir = *dir;

    // Exactly one lookup.
    std::vector<std::string> asked;
    for (const char* name : {"prefix", "city", "county", "place", "area-code", "near", "distance"})
        if (a.Has(name)) asked.push_back(std::string("--") + name);
    // A state narrows the four lookups named here and is a lookup of its own without them: `--city
    // Kalamazoo --state MI` asks one thing, while `--near 49085 --state MI` counts as two and is
    // refused.
    const bool stateAlone = a.Has("state") && !a.Has("city") && !a.Has("county") &&
                            !a.Has("place") && !a.Has("area-code");
    if (stateAlone) asked.emplace_back("--state");
    if (asked.size() > 1) return fail("one lookup at a time: " + asked[0] + " and " + asked[1]);
    const std::string lookup = asked.empty() ? "" : asked.front();
    const std::vector<std::string>& operands = a.operands;
    if (lookup.empty() && operands.empty())
        return fail("nothing to look up: give zip codes or a lookup option");
    // --distance is the one option lookup that takes its zip codes as operands; the others carry
    // their text in the option itself.
    if (!lookup.empty() && lookup != "--distance" && !operands.empty())
        return fail("zip codes given with " + lookup + ": " + base::SafeText(operands.front()));
    if (a.Has("state") && (lookup == "--prefix" || lookup == "--near" || lookup == "--distance" ||
                           (lookup.empty() && !operands.empty())))
        return fail("--state does not go with " + (lookup.empty() ? "zip codes" : lookup));
    const bool prefixLookup = lookup == "--city" || lookup == "--county" || lookup == "--place" ||
                              lookup == "--area-code";
    if (a.Has("starts-with") && !prefixLookup)
        return fail("--starts-with goes with --city, --county, --place or --area-code");
    if ((a.Has("miles") || a.Has("km")) && lookup != "--near")
        return fail(std::string(a.Has("miles") ? "--miles" : "--km") + " goes with --near");

    for (const auto& [name, value] : a.options) {
        const bool text = name == "prefix" || name == "city" || name == "county" ||
                          name == "place" || name == "state" || name == "area-code" ||
                          name == "near";
        // An empty `--state ""` has to stop here: further on, an empty state means that none was
        // given.
        if (text && value.find_first_not_of(' ') == std::string::npos)
            return fail("--" + name + " needs a text");
    }

    if (lookup.empty()) {
        r.kind = Request::Kind::ZipCodes;
        r.zipCodes = operands;
    } else if (lookup == "--distance") {
        if (operands.size() != 2) return fail("--distance needs two zip codes");
        r.kind = Request::Kind::Distance;
        r.zipCodes = operands;
    } else if (lookup == "--near") {
        // Equal answers mean both or neither, so past this line exactly one of the two is there
        // and its value can be dereferenced.
        if (a.Has("miles") == a.Has("km")) return fail("--near needs --miles N or --km N");
        r.km = a.Has("km");
        const std::string value = *a.Value(r.km ? "km" : "miles");
        const auto radius = ReadRadius(value);
        if (!radius)
            return fail(std::string(r.km ? "--km" : "--miles") +
                        " needs a distance of zero or more, not '" + base::SafeText(value) + "'");
        r.kind = Request::Kind::Near;
        r.centre = *a.Value("near");
        r.radius = *radius;
    } else {
        using zipdb::LookupBy;
        r.kind = Request::Kind::Lookup;
        // Cuts the leading dashes: "--city" becomes "city", the option's key. The last branch
        // below can only be area-code, since the other lookups are named before it or handled
        // above.
        const std::string name = lookup.substr(2);
        r.lookup.by = name == "prefix"   ? LookupBy::ZipPrefix
                      : name == "city"   ? LookupBy::City
                      : name == "county" ? LookupBy::County
                      : name == "place"  ? LookupBy::Place
                      : name == "state"  ? LookupBy::State
                                         : LookupBy::AreaCode;
        r.lookup.text = *a.Value(name);
        // For a state lookup the state is already in `text`.
        if (r.lookup.by != LookupBy::State) r.lookup.state = a.Value("state").value_or("");
        r.lookup.startsWith = a.Has("starts-with");
    }

    const std::string formatName = a.Value("format").value_or("text");
    const auto format = ParseFormat(formatName);
    if (!format)
        return fail("unknown format '" + base::SafeText(formatName) +
                    "' (text, csv, tsv, json or jsonl)");
    r.output.format = *format;
    r.output.header = !a.Has("no-header");
    if (auto list = a.Value("fields")) {
        // ParseFields writes its own message into `problem`, so `fail` is not used.
        auto fields = ParseFields(*list, problem);
        if (!fields) return std::nullopt;
        r.output.fields = std::move(*fields);
        // --memo adds the memo only to a list that lacks it: `--fields zip,memo --memo` stays
        // zip,memo.
        if (a.Has("memo") &&
            std::ranges::find(r.output.fields, Field::Memo) == r.output.fields.end())
            r.output.fields.push_back(Field::Memo);
    } else {
        r.output.fields = DefaultFields(
            r.kind == Request::Kind::Near || r.kind == Request::Kind::Distance, a.Has("memo"));
    }
    // Set from the final fields, so it holds for --memo and for a memo named in --fields alike.
    r.memo = std::ranges::find(r.output.fields, Field::Memo) != r.output.fields.end();
    return r;
}

}  // namespace qrxfind
