// The answer rule of console line input (see ParseLineAnswer in Console.h).
#include <string>
#include <string_view>

#include "base/Trim.h"
#include "console/Console.h"

namespace console {

bool ParseLineAnswer(std::string_view line, std::string& answer) {
    std::size_t start = line.find_first_not_of(" \t\n");
    if (start == std::string_view::npos) {
        answer.clear();
        return true;
    }
    if (line[start] == '"') {
        std::size_t close = line.find('"', start + 1);
        if (close == std::string_view::npos) {  // no closing quote: the rest of the line
            answer = line.substr(start + 1);
            return true;
        }
        answer = line.substr(start + 1, close - start - 1);
        return close + 1 == line.size();
    }
    std::size_t comma = line.find(',', start);
    std::string_view text =
        line.substr(start, comma == std::string_view::npos ? line.npos : comma - start);
    answer = base::TrimTrailingBlanks(text);
    return comma == std::string_view::npos;
}

}  // namespace console
