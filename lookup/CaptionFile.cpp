/*
 * Keeps one line of text in QRX.LBL, leaving the file search, the reading and the atomic
 * replacement to the base helpers, and turns their base::FileError into a LookupError.
 */
#include "lookup/CaptionFile.h"

#include <cstring>

#include "base/AtomicFile.h"
#include "base/DosName.h"
#include "base/FileError.h"
#include "base/FirstLine.h"
#include "lookup/LookupProgram.h"

namespace lookup {

namespace {

constexpr std::string_view kCaptionFile = "QRX.LBL";

LookupError AccessError(const base::FileError& e) {
    std::string message = std::string(kCaptionFile) + ": Path/File access error";
    // Error number 0 gives no system reason, so the message then stops after "access error".
    if (e.Error() != 0) message += std::string(" (") + std::strerror(e.Error()) + ")";
    return LookupError(message);
}

}  // namespace

std::optional<std::string> ReadCaptionFile() {
    // One look-up of the name: whether the file exists and which spelling to read.
    const std::optional<std::filesystem::path> file = base::FindFile(kCaptionFile);
    // A missing file is a normal result, told apart from an empty caption.
    if (!file) return std::nullopt;
    try {
        return base::ReadFirstLine(*file);
    } catch (const base::FileError& e) {
        throw AccessError(e);
    }
}

void WriteCaptionFile(std::string_view caption) {
    try {
        base::WriteFileAtomically(base::PathFor(kCaptionFile), std::string(caption) + "\r\n");
    } catch (const base::FileError& e) {
        throw AccessError(e);
    }
}

}  // namespace lookup
