// qrxfind: every lookup of the zip code files from the shell, for scripts and spreadsheets.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/FileError.h"
#include "base/SafeText.h"
#include "find/Formats.h"
#include "find/Request.h"
#include "zipdb/Lookups.h"
#include "zipdb/NearestNames.h"

namespace {

using qrxfind::AnswerRow;
using qrxfind::Request;

// Standard output, written in large pieces. A reader that has gone away (`qrxfind ... |
// head`) ends the writing quietly; any other failure is kept for the message.
class StandardOutput {
public:
    // Gathers text until 64 KiB are there, so the user of this class has to end with Flush. Once
    // the output is closed, further text is dropped.
    void Write(std::string_view text) {
        if (closed_) return;
        buffer_ += text;
        if (buffer_.size() >= kPiece) Flush();
    }
    // `write` may accept only part of the buffer: with 100 bytes held and 60 taken, the next call
    // starts at byte 60. EINTR leaves `done` as it is and the loop tries again.
    void Flush() {
        std::size_t done = 0;
        while (!closed_ && done < buffer_.size()) {
            const ssize_t n = ::write(STDOUT_FILENO, buffer_.data() + done, buffer_.size() - done);
            if (n >= 0) {
                done += std::size_t(n);
            } else if (errno != EINTR) {
                // Ends this loop and all later writing. EPIPE leaves `error_` at 0, so main keeps
                // the status Run gave.
                closed_ = true;
                if (errno != EPIPE) error_ = errno;
            }
        }
        buffer_.clear();
    }
    int Error() const { return error_; }

private:
    // JSON rows arrive one a call; gathering them saves a system call for each.
    static constexpr std::size_t kPiece = 64 * 1024;
    std::string buffer_;
    bool closed_ = false;
    int error_ = 0;
};

std::string Quoted(const std::string& text) { return "'" + base::SafeText(text) + "'"; }

// What standard error says when a lookup finds nothing.
std::string NothingFound(const zipdb::LookupRequest& r) {
    using zipdb::LookupBy;
    const std::string in = r.state.empty() ? "" : " in " + base::SafeText(r.state);
    const std::string beginning = r.startsWith ? " starting with " : " ";
    switch (r.by) {
        case LookupBy::ZipCode:
            return "no zip code " + Quoted(r.text);
        case LookupBy::ZipPrefix:
            return "no zip code starting with " + Quoted(r.text);
        case LookupBy::State:
            return "no zip codes in state " + Quoted(r.text);
        case LookupBy::City:
            return "no city" + beginning + Quoted(r.text) + in;
        case LookupBy::County:
            return "no county" + beginning + Quoted(r.text) + in;
        case LookupBy::Place:
            return "no place" + beginning + Quoted(r.text) + in;
        case LookupBy::AreaCode:
            return "no area code" + beginning + Quoted(r.text) + in;
    }
    return "nothing found";
}

// A city or county not in the named state: the names of that state nearest to it.
std::string WithSuggestions(zipdb::ZipFiles& files, const zipdb::LookupRequest& r) {
    std::string message = NothingFound(r);
    const bool city = r.by == zipdb::LookupBy::City;
    // Suggestions need a named state and a whole city or county name; other lookups keep the plain
    // message.
    if (r.state.empty() || r.startsWith || (!city && r.by != zipdb::LookupBy::County))
        return message;
    const std::vector<std::string> near =
        zipdb::NearestNames(r.text, files.NamesInState(r.state, !city));
    std::string names;
    for (const std::string& name : near)
        names += (names.empty() ? "" : ", ") + base::SafeText(name);
    return names.empty() ? message : message + "; did you mean: " + names;
}

// Adds a row of the files to the answer, moved in once.
void Add(std::vector<AnswerRow>& answer, zipdb::FoundRow&& row,
         std::optional<double> distance = std::nullopt) {
    // The reference stays good because nothing is appended while it is used. A row without a point
    // keeps both coordinates unset, which the output shows as empty text or, in JSON, null.
    AnswerRow& added = answer.emplace_back();
    added.row = std::move(row);
    added.distance = distance;
    if (added.row.point) {
        added.latitude = added.row.point->latitude;
        added.longitude = added.row.point->longitude;
    }
}

// Appends, so the rows of several zip codes follow each other in the order of the calls. `rows` is
// taken by value because its elements are moved out.
void Collect(std::vector<AnswerRow>& answer, std::vector<zipdb::FoundRow> rows) {
    answer.reserve(answer.size() + rows.size());
    for (zipdb::FoundRow& row : rows) Add(answer, std::move(row));
}

// Why a zip code of --near or --distance has no answer; empty when it has one.
std::string Unplaced(const zipdb::ZipLocation& location, const std::string& typed) {
    // Run relies on the empty text to tell which of two zip codes has no answer.
    switch (location.status) {
        case zipdb::GeoStatus::Found:
            return "";
        case zipdb::GeoStatus::UnknownZipCode:
            return "no zip code " + Quoted(typed);
        case zipdb::GeoStatus::NoCoordinates:
            return "zip code " + Quoted(typed) + " has no coordinates";
        case zipdb::GeoStatus::NoCoordinateTable:
            return zipdb::HowToAddCoordinates;
    }
    return "";
}

// "49085 Saint Joseph, MI": a zip code with its first row's city and state.
std::string Named(zipdb::ZipFiles& files, const zipdb::ZipLocation& location) {
    // No companions are asked for, as only the zip code, city and state are used.
    const auto rows =
        files.Find({zipdb::LookupBy::ZipCode, location.zip.zipCode, "", false}, {false, false});
    if (rows.empty()) return base::SafeText(location.zip.zipCode);
    return base::SafeText(rows.front().zipCode + " " + rows.front().city + ", " +
                          rows.front().state);
}

// Gathers the whole answer before writing any of it, so an exception from a lookup leaves no
// partial answer on standard output. Exceptions go up to main, which returns kFailed for them;
// messages about what was not found go to standard error here, and the return value is the exit
// status.
int Run(const Request& request, StandardOutput& out) {
    zipdb::ZipFiles files(request.dir);
    qrxfind::Output output = request.output;
    // Only text output shows the caption; the CSV and TSV headers use FieldName.
    if (output.format == qrxfind::Format::Text) output.caption = files.Caption();
    // Only what the fields show is read.
    const auto shows = [&](std::initializer_list<qrxfind::Field> fields) {
        for (qrxfind::Field f : fields)
            if (std::ranges::find(output.fields, f) != output.fields.end()) return true;
        return false;
    };
    using qrxfind::Field;
    // In this order: user field and notes, memo, coordinates. `--fields zip,city` turns all three
    // off.
    const zipdb::Companions companions{shows({Field::User, Field::Notes}), shows({Field::Memo}),
                                       shows({Field::Latitude, Field::Longitude})};
    const auto unit = request.km ? zipdb::DistanceUnit::Kilometres : zipdb::DistanceUnit::Miles;
    // Checked before any search, so that files without coordinates give kFailed with the reason,
    // not kNothingFound.
    if ((request.kind == Request::Kind::Near || request.kind == Request::Kind::Distance) &&
        !files.HasCoordinates()) {
        std::cerr << "qrxfind: " << base::SafeText(files.ZipWhere()) << ": "
                  << zipdb::HowToAddCoordinates << '\n';
        return qrxfind::kFailed;
    }

    std::vector<AnswerRow> answer;
    switch (request.kind) {
        case Request::Kind::ZipCodes:
            for (const std::string& zip : request.zipCodes) {
                const zipdb::LookupRequest lookup{zipdb::LookupBy::ZipCode, zip, "", false};
                auto rows = files.Find(lookup, companions);
                // A missing zip code is reported and the others are still written; the status is
                // kNothingFound only when none had a row.
                if (rows.empty()) std::cerr << NothingFound(lookup) << '\n';
                Collect(answer, std::move(rows));
            }
            break;
        case Request::Kind::Lookup: {
            Collect(answer, files.Find(request.lookup, companions));
            if (answer.empty()) std::cerr << WithSuggestions(files, request.lookup) << '\n';
            break;
        }
        case Request::Kind::Near: {
            zipdb::NearRows near = files.Near(request.centre, request.radius, unit, companions);
            if (near.status != zipdb::GeoStatus::Found) {
                // Unplaced reads only the status of a location, so one with nothing else filled in
                // will do.
                zipdb::ZipLocation centre;
                centre.status = near.status;
                std::cerr << Unplaced(centre, request.centre) << '\n';
                return qrxfind::kNothingFound;
            }
            answer.reserve(near.rows.size());
            // The rows come with kilometres; AnswerRow holds the unit asked.
            for (auto& [row, km] : near.rows) Add(answer, std::move(row), zipdb::FromKm(km, unit));
            break;
        }
        case Request::Kind::Distance: {
            const auto& zips = request.zipCodes;
            const zipdb::ZipDistance distance = files.Between(zips[0], zips[1]);
            if (!distance.Found()) {
                const std::string why = Unplaced(distance.from, zips[0]);
                // The first zip code's reason wins; when it is empty, the second is the one
                // without an answer.
                std::cerr << (why.empty() ? Unplaced(distance.to, zips[1]) : why) << '\n';
                return qrxfind::kNothingFound;
            }
            // --distance takes no unit option: text shows both units, and the other formats carry
            // miles.
            const double miles = zipdb::FromKm(distance.km, zipdb::DistanceUnit::Miles);
            if (output.format == qrxfind::Format::Text) {
                // Text gets one sentence in place of a table, so the fields and the header setting
                // play no part.
                out.Write(Named(files, distance.from) + " to " + Named(files, distance.to) + ": " +
                          zipdb::TenthsText(miles) + " miles (" + zipdb::TenthsText(distance.km) +
                          " km)\n");
                return qrxfind::kFound;
            }
            // The other formats: the first row of each, with its distance from the first.
            for (const auto* location : {&distance.from, &distance.to}) {
                auto rows = files.Find({zipdb::LookupBy::ZipCode, location->zip.zipCode, "", false},
                                       companions);
                // The first is told by its address, not its zip code, so the second row gets the
                // measured distance even when both codes are the same.
                if (!rows.empty())
                    Add(answer, std::move(rows.front()), location == &distance.from ? 0.0 : miles);
            }
            break;
        }
    }
    // Without rows WriteRows is not called, so standard output stays empty: no header line and no
    // JSON brackets.
    if (answer.empty()) return qrxfind::kNothingFound;
    qrxfind::WriteRows(output, answer, [&](std::string_view text) { out.Write(text); });
    return qrxfind::kFound;
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe shows as EPIPE on the write, which ends the output quietly.
    std::signal(SIGPIPE, SIG_IGN);
    int exitStatus = 0;
    const auto arguments = base::ReadArguments(argc, argv, qrxfind::FindUsage(), exitStatus);
    if (!arguments) return exitStatus;
    std::string problem;
    const auto request = qrxfind::ReadRequest(*arguments, problem);
    if (!request) {
        std::cerr << base::UsageErrorText(qrxfind::FindUsage(), problem);
        return qrxfind::kFailed;
    }
    StandardOutput out;
    // Stays kFailed when Run throws, so the handlers only print. They are tried in order, so
    // std::exception has to stay last.
    int status = qrxfind::kFailed;
    try {
        status = Run(*request, out);
    } catch (const zipdb::EngineError& e) {
        std::cerr << "qrxfind: " << e.what() << '\n';
    } catch (const base::FileError& e) {
        // With an error number of 0 there is no system message to show, and the exception's own
        // text is used.
        std::cerr << "qrxfind: " << base::SafeText(e.Path().string()) << ": "
                  << (e.Error() != 0 ? std::strerror(e.Error()) : e.what()) << '\n';
    } catch (const std::exception& e) {
        std::cerr << "qrxfind: " << base::SafeText(e.what()) << '\n';
    }
    // A short answer is written only here, so the error can be judged only afterwards. A failed
    // write, such as on a full disk, replaces the status Run gave.
    out.Flush();
    if (out.Error() != 0) {
        std::cerr << "qrxfind: standard output: " << std::strerror(out.Error()) << '\n';
        return qrxfind::kFailed;
    }
    return status;
}
