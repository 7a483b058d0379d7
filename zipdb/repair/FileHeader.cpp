#include "zipdb/repair/FileHeader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/FileError.h"
#include "base/RegularFile.h"
#include "zipdb/FileFormat.h"
#include "zipdb/repair/PageReader.h"
#include "zipdb/repair/SqliteRecord.h"

namespace zipdb::repair {

namespace {

constexpr std::size_t kHeaderSize = 100;
constexpr char kMagic[] = "SQLite format 3";  // with its zero byte: 16 bytes

void PutBe16(std::string& p, std::size_t at, std::uint32_t value) {
    p[at] = char(value >> 8);
    p[at + 1] = char(value);
}
void PutBe32(std::string& p, std::size_t at, std::uint32_t value) {
    PutBe16(p, at, value >> 16);
    PutBe16(p, at + 2, value & 0xFFFF);
}

}  // namespace

void RequireEngineFile(const std::filesystem::path& file) {
    const std::string name = file.string();
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        throw EngineError(name + ": is a folder, not a database file");
    }
    std::string head;
    try {
        base::UniqueFd fd = base::OpenRegularFile(file);
        head = base::ReadUpTo(fd.Get(), kHeaderSize, file);
    } catch (const base::FileError& e) {
        if (e.Error() == ENOENT) throw EngineError(name + ": File not found");
        throw EngineError(e.what());
    }
    // An SQLite file goes on to the structural check, which tells a damaged file of the
    // engine from a foreign one; without SQLite's magic, the engine's application id still
    // tells a damaged file of the engine (its magic destroyed) from any other file.
    const bool magic = head.size() == kHeaderSize && std::memcmp(head.data(), kMagic, 16) == 0;
    if (!magic && (head.size() < kHeaderSize ||
                   Be32(head, 68) != std::uint32_t(fileformat::kApplicationId))) {
        throw NotEngineDatabase(name + ": not a database file of the table engine");
    }
}

void RepairHeader(const std::filesystem::path& copy) {
    const PageReader pages(copy);  // finds the page size that fits page 1
    const int fd = open(copy.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw EngineError(copy.string() + ": " + std::strerror(errno));
    std::string head(kHeaderSize, '\0');
    bool ok = pread(fd, head.data(), kHeaderSize, 0) == ssize_t(kHeaderSize);
    if (ok) {
        std::memcpy(head.data(), kMagic, 16);
        PutBe16(head, 16, pages.PageSize() == 65536 ? 1 : pages.PageSize());
        for (std::size_t version : {18, 19}) {
            if (head[version] != 1 && head[version] != 2) head[version] = 1;
        }
        head[20] = 0;   // no reserved bytes
        head[21] = 64;  // the payload fractions, fixed by the file format
        head[22] = 32;
        head[23] = 32;
        PutBe32(head, 28, 0);
        if (Be32(head, 44) < 1 || Be32(head, 44) > 4) PutBe32(head, 44, 4);
        PutBe32(head, 56, 1);
        ok = pwrite(fd, head.data(), kHeaderSize, 0) == ssize_t(kHeaderSize);
    }
    const int error = errno;
    close(fd);
    if (!ok) throw EngineError(copy.string() + ": " + std::strerror(error));
}

}  // namespace zipdb::repair
