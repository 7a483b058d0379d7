#pragma once
// The 25 by 80 console screen as the console's output leaves it: plays the VT sequences
// the console writes (home, clear, cursor position) and text with line ends, so tests can
// check what stands at which row and column without a terminal. Also the data files the
// tests give the generator, written as it reads them.

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/Trim.h"

namespace generatortest {

class ScreenGrid {
public:
    explicit ScreenGrid(std::string_view output) : rows_(25, std::string(80, ' ')) {
        for (std::size_t i = 0; i < output.size(); ++i) {
            char c = output[i];
            if (c == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
                std::size_t end = output.find_first_not_of("0123456789;", i + 2);
                if (end == std::string_view::npos) break;
                Sequence(output.substr(i + 2, end - i - 2), output[end]);
                i = end;
            } else if (c == '\n') {
                NewLine();
            } else if (c != '\r') {
                if (column_ >= 80) NewLine();
                rows_[row_][column_++] = c;
            }
        }
    }

    // Row 1 to 25 without its trailing blanks.
    std::string Row(int row) const {
        const std::string& text = rows_.at(static_cast<std::size_t>(row - 1));
        return std::string(base::TrimTrailingBlanks(text));
    }

private:
    void Sequence(std::string_view parameters, char final) {
        if (final == 'J') {
            rows_.assign(25, std::string(80, ' '));
        } else if (final == 'H') {
            std::size_t semicolon = parameters.find(';');
            row_ = parameters.empty()
                       ? 0
                       : std::stoul(std::string(parameters.substr(0, semicolon))) - 1;
            column_ = semicolon == std::string_view::npos
                          ? 0
                          : std::stoul(std::string(parameters.substr(semicolon + 1))) - 1;
        }
    }
    void NewLine() {
        column_ = 0;
        if (++row_ == rows_.size()) {  // scrolls at the bottom
            rows_.erase(rows_.begin());
            rows_.emplace_back(80, ' ');
            --row_;
        }
    }
    std::vector<std::string> rows_;
    std::size_t row_ = 0;
    std::size_t column_ = 0;
};

// A decoded data line as stored in a data file: every character but CR, LF, blank and "|"
// lowered by the shift of 5.
inline std::string EncodeLine(std::string_view decoded) {
    std::string stored(decoded);
    for (char& c : stored)
        if (c != '\r' && c != '\n' && c != ' ' && c != '|') c = static_cast<char>(c - 5);
    return stored;
}

// Writes the data file `path` holding `lines` (decoded), each stored and ended by CR LF.
inline void WriteDataFile(const std::filesystem::path& path,
                          const std::vector<std::string>& lines) {
    std::ofstream file(path, std::ios::binary);
    for (const std::string& line : lines) file << EncodeLine(line) << "\r\n";
}

}  // namespace generatortest
