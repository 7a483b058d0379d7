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
    if (e.Error() != 0) message += std::string(" (") + std::strerror(e.Error()) + ")";
    return LookupError(message);
}

}  // namespace

bool CaptionFileExists() { return base::FileExists(kCaptionFile); }

std::string ReadCaptionFile() {
    try {
        return base::ReadFirstLine(base::PathFor(kCaptionFile));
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
