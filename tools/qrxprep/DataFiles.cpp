#include "tools/qrxprep/DataFiles.h"

#include <cstdio>
#include <fstream>
#include <initializer_list>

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

}  // namespace

bool EncodeField(std::string_view utf8, std::string& stored, std::string& reason) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto byte = static_cast<unsigned char>(utf8[i]);
        unsigned code = byte;
        if (byte >= 0x80) {
            // Two-byte UTF-8 up to U+00FF is ISO-8859-1; anything else is not.
            if ((byte == 0xc2 || byte == 0xc3) && i + 1 < utf8.size() &&
                (static_cast<unsigned char>(utf8[i + 1]) & 0xc0) == 0x80) {
                code = ((byte & 0x1fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3fu);
            } else {
                reason = "a character outside ISO-8859-1";
                return false;
            }
        }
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
        bool encoded = true;
        for (const std::string* field :
             {&line.zipCode, &line.state, &line.area, &line.city, &line.county, &line.areaCode}) {
            if (field != &line.zipCode) stored += '|';
            if (!(encoded = EncodeField(*field, stored, reason))) break;
        }
        if (!encoded)
            throw PrepError("QRX" + std::to_string(fileIndex + 1) + ".DAT line " +
                            std::to_string(lineInFile) + " (zip code " + line.zipCode +
                            ", geonames-us-postal.txt line " + std::to_string(line.sourceLine) +
                            "): " + reason);
        files[fileIndex] += stored;
        files[fileIndex] += "\r\n";
    }
    return files;
}

void WriteDataFiles(const std::filesystem::path& outDir, const std::array<std::string, 9>& files) {
    for (std::size_t k = 0; k < files.size(); ++k) {
        std::filesystem::path target = outDir / ("QRX" + std::to_string(k + 1) + ".DAT");
        std::filesystem::path temporary = target;
        temporary += ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(files[k].data(), static_cast<std::streamsize>(files[k].size()));
            out.close();
            if (!out) throw PrepError("cannot write " + temporary.string());
        }
        std::error_code error;
        std::filesystem::rename(temporary, target, error);
        if (error) throw PrepError("cannot write " + target.string() + ": " + error.message());
    }
}

}  // namespace qrxprep
