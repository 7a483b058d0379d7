#include "maintenance/LabelEditor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "console/Console.h"
#include "maintenance/MainMenu.h"
#include "maintenance/UtilityError.h"
#include "zipdb/DosPath.h"

namespace maintenance {

namespace {

constexpr std::string_view LabelFileName = "QRX.LBL";

// Control characters from the file are shown as '?': they must never reach the terminal
// as commands.
std::string Visible(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) c = '?';
    }
    return shown;
}

// The replaced file keeps its permissions; a new one gets what the umask allows.
mode_t NewFileMode(const std::filesystem::path& target) {
    struct stat st {};
    if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

[[noreturn]] void ThrowWriteError(int error) {
    throw UtilityError(error == ENOSPC ? "Disk full" : "Path/File access error");
}

}  // namespace

std::optional<std::string> ReadLabelFile() {
    const auto path = zipdb::FindFile(LabelFileName);
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in || std::filesystem::is_directory(*path)) throw UtilityError("Path/File access error");
    std::string line;
    std::getline(in, line);
    if (in.bad()) throw UtilityError("Path/File access error");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void WriteLabelFile(std::string_view caption) {
    const std::filesystem::path target = zipdb::PathFor(LabelFileName);
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string temp = (folder / ".QRX.LBL.XXXXXX").string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) ThrowWriteError(errno);

    std::string content(caption);
    content += "\r\n";
    std::string_view rest = content;
    int error = 0;
    while (!rest.empty()) {
        const ssize_t n = write(fd, rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (error == 0 && fchmod(fd, NewFileMode(target)) != 0) error = errno;
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(temp.c_str());
        ThrowWriteError(error);
    }
}

void EditUserLabel(console::Console& console) {
    for (;;) {
        const std::string userLabel = ReadLabelFile().value_or("USER");

        console.Clear();
        console.WriteLine(TitleLine);
        console.WriteLine("");
        console.WriteLine("The user defined label is:   " + Visible(userLabel));
        console.WriteLine("");
        console.WriteLine("C.   Change");
        console.WriteLine("");
        console.WriteLine("Q.   Quit");
        console.WriteLine("");
        const std::string answer = MenuAnswer(console.LineInput("Please enter your selection:  "));

        if (answer.empty() || answer.find('Q') != std::string::npos) return;
        if (answer == "C") {
            console.Locate(11, 5);
            WriteLabelFile(console.LineInput("Change to:  "));
        }
    }
}

}  // namespace maintenance
