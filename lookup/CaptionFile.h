#pragma once
// QRX.LBL, the file in the current directory whose first line is the caption of the user
// field: read at start-up and by the label editor, written when it is missing and by the
// label editor.

#include <optional>
#include <string>
#include <string_view>

namespace lookup {

// Its first line without the line end (only the first 4 KiB are read); the empty text for
// an empty file, nullopt when there is no QRX.LBL (its name matched ignoring case). Throws
// LookupError "QRX.LBL: Path/File access error" when it cannot be read (a folder, a device,
// no permission).
std::optional<std::string> ReadCaptionFile();
// Makes QRX.LBL the one line `caption` ended by CR LF, written to a temporary file and
// renamed into place, so it is never seen half-written and a failure leaves the old file.
// Throws LookupError "QRX.LBL: Path/File access error" with the reason.
void WriteCaptionFile(std::string_view caption);

}  // namespace lookup
