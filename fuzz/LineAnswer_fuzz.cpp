// Console line input on any bytes: the answer rule on the input as one typed line, and
// LineInput reading the input from a pipe, line after line, to its end.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/Console.h"
#include "fuzz/Checks.h"

namespace {

constexpr std::string_view kSkipped = " \t\n";

void CheckAnswerRule(std::string_view line) {
    std::string answer = "stale";
    const bool accepted = console::ParseLineAnswer(line, answer);
    FUZZ_CHECK(answer.size() <= line.size());
    FUZZ_CHECK(line.find(answer) != std::string_view::npos);

    const std::size_t start = line.find_first_not_of(kSkipped);
    if (start == std::string_view::npos) {
        FUZZ_CHECK(accepted && answer.empty());
        return;
    }
    if (line[start] == '"') {
        // The text between the quotes, accepted only when the line ends at the closing one.
        FUZZ_CHECK(answer.find('"') == std::string::npos);
        FUZZ_CHECK(line.substr(start + 1, answer.size()) == answer);
        const std::size_t after = start + 1 + answer.size();
        FUZZ_CHECK(after == line.size() || line[after] == '"');
        FUZZ_CHECK(accepted == (after == line.size() || after + 1 == line.size()));
        return;
    }
    // Unquoted: up to the first comma, without trailing blanks; a comma means "Redo".
    FUZZ_CHECK(accepted == (line.find(',', start) == std::string_view::npos));
    FUZZ_CHECK(answer.find(',') == std::string::npos);
    FUZZ_CHECK(answer.empty() || answer.back() != ' ');
    FUZZ_CHECK(line.substr(start, answer.size()) == answer);
    const std::size_t end = line.find(',', start);
    const std::string_view field = line.substr(start, end == line.npos ? line.npos : end - start);
    FUZZ_CHECK(field.substr(answer.size()).find_first_not_of(' ') == std::string_view::npos);
}

// The input through LineInput from a pipe: every line answered or redone, then the empty
// answers of the end of input; what it echoes can never reach the screen as a control.
void CheckLineInput(std::string_view input) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) std::abort();
    const int screen = memfd_create("screen", MFD_CLOEXEC);
    if (screen < 0) std::abort();
    // The input fits the pipe's buffer: libFuzzer's inputs are far below 64 KiB.
    if (write(pipeFds[1], input.data(), input.size()) != ssize_t(input.size())) std::abort();
    close(pipeFds[1]);
    std::size_t lines = 0;
    for (char c : input) lines += c == '\n';
    {
        console::Console console(pipeFds[0], screen);
        for (std::size_t i = 0; i < lines + 2; ++i) {
            const std::string answer = console.LineInput("Answer:  ");
            FUZZ_CHECK(answer.find('\n') == std::string::npos);
        }
        FUZZ_CHECK(console.LineInput("Answer:  ").empty());  // the input has ended
    }
    close(pipeFds[0]);

    std::string shown(static_cast<std::size_t>(lseek(screen, 0, SEEK_END)), '\0');
    if (pread(screen, shown.data(), shown.size(), 0) != ssize_t(shown.size())) std::abort();
    close(screen);
    FUZZ_CHECK(fuzz::PrintableText(shown, U"\n"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384) return -1;  // keeps the pipe from filling
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckAnswerRule(input);
    CheckLineInput(input);
    return 0;
}
