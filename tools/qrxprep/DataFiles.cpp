#include "tools/qrxprep/DataFiles.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "base/AtomicFile.h"
#include "base/FileError.h"
#include "base/Latin1.h"
#include "tools/qrxprep/PrepError.h"

namespace qrxprep {
namespace {

// Decoded codes the generator cannot get back: it copies CR, LF, blank and "|" as they
// are, so nothing may be lowered onto them, and nothing may go below 0.
bool IsStorable(unsigned code) {
    if (code == 10 || code == 13 || code == 124) return false;  // line ends and separator
    if (code == 32) return true;                                // the blank is kept as is
    if (code < 32 || code == 127) return false;                 // control characters
    unsigned lowered = code - ShiftAmount;
    return lowered != 10 && lowered != 13 && lowered != 32 && lowered != 124;
}

std::string Describe(unsigned code) {
    char text[32];
    if (code >= 32 && code < 127)
        std::snprintf(text, sizeof text, "\"%c\" (code %u)", static_cast<char>(code), code);
    else
        std::snprintf(text, sizeof text, "code %u", code);
    return text;
}

// The shortest text that reads back as the same number ("42.1097", "-7.6").
std::string DegreesText(double degrees) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, degrees).ptr);
}

}  // namespace

bool EncodeField(std::string_view utf8, std::string& stored, std::string& reason) {
    std::string latin1;
    if (!base::latin1::FromUtf8(utf8, latin1)) {
        reason = "a character outside ISO-8859-1";
        return false;
    }
    for (char c : latin1) {
        const unsigned code = static_cast<unsigned char>(c);
        if (!IsStorable(code)) {
            reason = "the character " + Describe(code) + ", which cannot be encoded";
            return false;
        }
        stored += static_cast<char>(code == 32 ? code : code - ShiftAmount);
    }
    return true;
}

std::array<std::string, 9> BuildDataFiles(const std::vector<ZipLine>& lines) {
    std::size_t zipCount = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (i == 0 || lines[i].zipCode != lines[i - 1].zipCode) ++zipCount;

    std::array<std::string, 9> files;
    std::size_t fileIndex = 0;
    std::size_t zipsInFile = 0;
    int lineInFile = 0;
    std::string stored, reason;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ZipLine& line = lines[i];
        if (i == 0 || line.zipCode != lines[i - 1].zipCode) {
            // File k holds zip codes up to the k-th ninth of them.
            std::size_t quota = zipCount / 9 + (fileIndex < zipCount % 9 ? 1 : 0);
            if (zipsInFile == quota && fileIndex < 8) {
                ++fileIndex;
                zipsInFile = 0;
                lineInFile = 0;
            }
            ++zipsInFile;
        }
        ++lineInFile;
        stored.clear();
        const std::string latitude = DegreesText(line.latitude);
        const std::string longitude = DegreesText(line.longitude);
        const std::array<const std::string*, 9> fields = {
            &line.zipCode,  &line.state, &line.area, &line.city,    &line.county,
            &line.areaCode, &latitude,   &longitude, &line.accuracy};
        // qrxgen stops splitting a line at its first empty field, so an empty field with
        // more after it is written as one blank, which it stores as the empty column.
        std::size_t last = fields.size();
        while (last > 0 && fields[last - 1]->empty()) --last;
        bool encoded = true;
        for (std::size_t k = 0; k < fields.size() && encoded; ++k) {
            if (k > 0) stored += '|';
            encoded = fields[k]->empty() && k < last ? EncodeField(" ", stored, reason)
                                                     : EncodeField(*fields[k], stored, reason);
        }
        if (!encoded)
            throw PrepError("QRX" + std::to_string(fileIndex + 1) + ".DAT line " +
                            std::to_string(lineInFile) + " (zip code " + line.zipCode + ", " +
                            line.sourceFile + " line " + std::to_string(line.sourceLine) +
                            "): " + reason);
        files[fileIndex] += stored;
        files[fileIndex] += "\r\n";
    }
    return files;
}

void WriteDataFiles(const std::filesystem::path& outDir, const std::array<std::string, 9>& files) {
    // All nine are written and synced to temporary files before the first replaces its
    // data file, so a failure on the way (a full disk) leaves the old nine as they were.
    std::vector<std::unique_ptr<base::AtomicFile>> written;
    try {
        for (std::size_t k = 0; k < files.size(); ++k) {
            std::filesystem::path target = outDir / ("QRX" + std::to_string(k + 1) + ".DAT");
            base::RemoveStaleTemporaries(target);
            written.push_back(std::make_unique<base::AtomicFile>(target));
            written.back()->Write(files[k]);
        }
        for (const auto& file : written)
            if (fsync(file->Fd()) != 0)
                throw PrepError("cannot write " + file->Target().string() + ": " +
                                std::strerror(errno));
        for (const auto& file : written) file->Commit();
    } catch (const base::FileError& error) {
        throw PrepError(error.what());
    }
}

}  // namespace qrxprep
