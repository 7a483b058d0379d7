/*
 * Reads a bounded start of a file and ends it at the first CR or LF or, when the limit is reached
 * without one, after the last whole UTF-8 character.
 */
#include "base/FirstLine.h"

#include "base/RegularFile.h"
#include "base/Utf8.h"

namespace base {

std::string ReadFirstLine(const std::filesystem::path& path, std::size_t limit) {
    UniqueFd fd = OpenRegularFile(path);
    std::string data = ReadUpTo(fd.Get(), limit, path);
    const std::size_t end = data.find_first_of("\r\n");
    if (end != std::string::npos) {
        data.resize(end);
    } else if (data.size() == limit) {
        // Cut off by the limit: drop a character the limit split.
        std::size_t lead = data.size();
        while (lead > 0 && utf8::IsContinuation(static_cast<unsigned char>(data[lead - 1]))) --lead;
        if (lead > 0) {
            const std::size_t pos = lead - 1;
            const auto b = static_cast<unsigned char>(data[pos]);
            const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            // With limit 4, "abc" plus the lead byte 0xC3 gives pos 3 and need 2: 5 exceeds 4, so
            // "abc" remains. A complete last character is kept.
            if (pos + need > data.size()) data.resize(pos);
        }
    }
    return data;
}

}  // namespace base
