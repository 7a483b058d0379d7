// The failure report of the console programs: the one place an error ends a program.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/Console.h"

namespace console {
namespace {

bool SameFile(int a, int b) {
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

void FailureReport(Console& console, std::string_view message) {
    console.EndLine();
    console.WriteLine(message);
    console.Write("Press any key to return to system");
    console.WaitForKey();
    console.WriteLine("");
    console.Release();
    // Output sent to a file or pipe is not read by anyone at the time; keep the message
    // visible to whoever ran the program (for example a script that discards the screen).
    if (isatty(STDOUT_FILENO) == 0 && !SameFile(STDOUT_FILENO, STDERR_FILENO)) {
        std::string line(message);
        line += '\n';
        [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
    }
    std::exit(1);
}

}  // namespace console
