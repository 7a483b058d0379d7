/*
 * Turns a data file into lines, one NextLine call at a time. The constructor finds and opens the
 * file; NextLine then takes bytes from a buffer that Refill replaces once it is used up, so a line
 * may be pieced together from several reads. The read position and the note of a CR just taken
 * outlast each call, which is why lines must be taken in order from one object. File errors from
 * the base library are turned into GenerationError on the way out.
 */
#include "generator/DataFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "base/DosName.h"
#include "base/FileError.h"
#include "generator/GenerationError.h"

namespace generator {
namespace {

constexpr std::size_t ReadSize = 64 * 1024;

std::string FileName(int fileNumber) { return "QRX" + std::to_string(fileNumber) + ".DAT"; }

// The first CR or LF at or after `from`, or npos. (find_first_of looks each byte up in the
// set of two, which cost more than all the rest of a line's decoding and splitting.)
std::size_t FindLineEnd(const std::string& text, std::size_t from) {
    const char* const start = text.data() + from;
    const std::size_t length = text.size() - from;
    const void* lf = std::memchr(start, '\n', length);
    const std::size_t before =
        lf == nullptr ? length : static_cast<std::size_t>(static_cast<const char*>(lf) - start);
    // Searching only up to the LF keeps the scan inside this line. With "AB\nC" and `from` 1,
    // `before` is 1, no CR is found and the result is 2.
    const void* cr = std::memchr(start, '\r', before);  // a CR before the LF ends the line
    if (cr != nullptr) return from + static_cast<std::size_t>(static_cast<const char*>(cr) - start);
    return lf == nullptr ? std::string::npos : from + before;
}

// The system's wording for a file that cannot be opened or read.
[[noreturn]] void ThrowAccessError(const std::string& name, const std::filesystem::path& path,
                                   const base::FileError& error) {
    // A file that disappears between the search and the opening gets the same message as one never
    // found.
    if (error.Error() == ENOENT) throw GenerationError("File not found: " + name);
    std::string detail;
    if (error.Error() != 0) {
        detail = ": " + std::string(std::strerror(error.Error()));
    } else {
        std::error_code ignored;
        detail = std::filesystem::is_directory(path, ignored) ? " is a folder"
                                                              : " is not a regular file";
    }
    throw GenerationError("Path/File access error: " + name + detail);
}

}  // namespace

DataFile::DataFile(int fileNumber) : name_(FileName(fileNumber)) {
    std::optional<std::filesystem::path> path = base::FindFile(name_);
    if (!path) throw GenerationError("File not found: " + name_);
    try {
        fd_ = base::OpenRegularFile(*path);
    } catch (const base::FileError& error) {
        ThrowAccessError(name_, *path, error);
    }
}

bool DataFile::NextLine(std::string& line) {
    line.clear();
    ++lineNumber_;
    bool started = false;  // a byte of this line (or its line end) was seen
    for (;;) {
        if (at_ == buffer_.size() && !Refill()) {
            if (!started) {
                // No line was begun, so the count is taken back and Where() still names the last
                // line returned.
                --lineNumber_;
                return false;
            }
            Fail("Bad data file", " has no line end: the file is cut off");
        }
        // The CR and its LF may fall in different reads: after "AB\r", a buffer "\nCD\n" first
        // loses its LF, then gives "CD" instead of an empty line. `started` stays false here, so a
        // file ending in CR LF ends normally.
        if (afterCr_) {
            afterCr_ = false;
            if (buffer_[at_] == '\n') {
                ++at_;
                continue;
            }
        }
        started = true;
        const std::size_t end = FindLineEnd(buffer_, at_);
        const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
        // Checked before appending, so `line` never grows past the limit; exactly MaxLineBytes
        // still passes.
        if (line.size() + (stop - at_) > MaxLineBytes)
            Fail("Line too long", " is longer than " + std::to_string(MaxLineBytes) + " bytes");
        line.append(buffer_, at_, stop - at_);
        at_ = stop;
        if (end == std::string::npos) continue;
        afterCr_ = buffer_[end] == '\r';
        at_ = end + 1;
        return true;
    }
}

std::string DataFile::Where() const { return name_ + " line " + std::to_string(lineNumber_); }

// Called only when the whole buffer has been taken, as the old content is overwritten. An empty
// read means the end of the file.
bool DataFile::Refill() {
    try {
        buffer_ = base::ReadUpTo(fd_.Get(), ReadSize, name_);
    } catch (const base::FileError& error) {
        ThrowAccessError(name_, name_, error);
    }
    at_ = 0;
    return !buffer_.empty();
}

void DataFile::Fail(const std::string& kind, const std::string& detail) const {
    throw GenerationError(kind + ": " + Where() + detail);
}

void CheckDataFiles() {
    // Constructing the object is the whole check; no line is read, and each temporary is gone
    // before the next file is opened.
    for (int fileNumber = 1; fileNumber <= 9; ++fileNumber) DataFile{fileNumber};
}

}  // namespace generator
