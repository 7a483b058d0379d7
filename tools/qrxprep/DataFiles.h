#pragma once
// The nine data files QRX1.DAT to QRX9.DAT: the lines spread evenly over them in order,
// each line "ZipCode|State|Area|City|County|AreaCode|Latitude|Longitude|Accuracy" (qrxgen
// keeps the last three beside QRXInfo; the accuracy mark is left out when the source has
// none) in ISO-8859-1, every character but
// CR, LF, blank and "|" lowered by ShiftAmount, ended by CR LF. An empty field before a
// non-empty one is written as one blank (an empty field would end the line for qrxgen).

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/qrxprep/ZipLines.h"

namespace qrxprep {

// The amount by which every stored character is lowered; qrxgen raises it back.
constexpr int ShiftAmount = 5;

// Appends the stored form of one field (UTF-8 in) to `stored`. Returns false and a reason
// when a character cannot be stored: outside ISO-8859-1, a control character, the
// separator "|" itself, or one whose lowered code would read back as CR, LF, blank or "|".
bool EncodeField(std::string_view utf8, std::string& stored, std::string& reason);

// The contents of QRX1.DAT to QRX9.DAT. Zip codes are spread evenly (the first files get
// one more when they do not divide by nine); the lines of one zip code stay in one file.
// Throws PrepError naming the data file and line (and the source file and line) of a
// character that cannot be stored.
std::array<std::string, 9> BuildDataFiles(const std::vector<ZipLine>& lines);

// Writes the nine files into `outDir`: each to a temporary file beside it, and only when all
// nine are written are they renamed into place. Throws PrepError.
void WriteDataFiles(const std::filesystem::path& outDir, const std::array<std::string, 9>& files);

}  // namespace qrxprep
