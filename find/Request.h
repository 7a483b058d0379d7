#pragma once
// qrxfind's command line: its options, and what one invocation asks for.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Options.h"
#include "find/Formats.h"
#include "zipdb/Lookups.h"

namespace qrxfind {

// The exit statuses: something found, nothing found, a usage error or a file that cannot
// be read.
inline constexpr int kFound = 0, kNothingFound = 1, kFailed = 2;

const base::Usage& FindUsage();

struct Request {
    enum class Kind {
        ZipCodes,  // the zip codes given as operands
        Lookup,    // --prefix, --city, --county, --place, --state, --area-code
        Near,      // --near ZIP --miles N | --km N
        Distance,  // --distance ZIP ZIP
    };
    Kind kind = Kind::ZipCodes;
    std::vector<std::string> zipCodes;  // ZipCodes; Distance: the two
    zipdb::LookupRequest lookup;        // Lookup
    std::string centre;                 // Near
    double radius = 0;                  // Near, in the unit asked
    bool km = false;                    // Near: kilometres rather than miles
    std::filesystem::path dir = ".";
    bool memo = false;  // the memo is read (asked for by --memo or --fields)
    Output output;      // the caption is filled in once the files are open
};

// What the arguments ask for; nullopt with `problem` set when they do not fit together.
std::optional<Request> ReadRequest(const base::Arguments& arguments, std::string& problem);

}  // namespace qrxfind
