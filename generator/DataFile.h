#pragma once
// A data file QRX1.DAT to QRX9.DAT, read one line at a time. Only a regular file is ever
// read (a FIFO never blocks, a device never floods), and no line may be longer than
// MaxLineBytes, so a wrong file can neither hang the generator nor fill its memory.
//
// A line ends with CR LF, LF or a lone CR; the line end is not part of the line. Every
// line has one: bytes after the last line end mean the file was cut off.
//
// Every failure is a GenerationError that names the file (and the line), e.g.
// "File not found: QRX5.DAT" or "Line too long: QRX2.DAT line 17 ...".

#include <cstddef>
#include <string>

#include "base/RegularFile.h"

namespace generator {

class DataFile {
public:
    static constexpr std::size_t MaxLineBytes = 64 * 1024;

    // Finds "QRX<fileNumber>.DAT" ignoring case and opens it.
    explicit DataFile(int fileNumber);

    // The next line into `line`; false after the last one.
    bool NextLine(std::string& line);

    const std::string& Name() const { return name_; }
    // "QRX5.DAT line 17": the line NextLine returned last (or is reading).
    std::string Where() const;

private:
    bool Refill();
    [[noreturn]] void Fail(const std::string& kind, const std::string& detail) const;

    std::string name_;
    base::UniqueFd fd_;
    std::string buffer_;  // read, not yet taken
    std::size_t at_ = 0;
    bool afterCr_ = false;  // the last line ended with CR: a LF right after it belongs to it
    int lineNumber_ = 0;    // lines taken so far
};

// Opens each of the nine data files once: they all exist and are readable regular files,
// or the GenerationError of the first that is not.
void CheckDataFiles();

}  // namespace generator
