#pragma once
// The command line of every program, read one way: long options (flags, and options with a
// value given as "--name VALUE" or "--name=VALUE"), operands, "--" ending the options,
// --help and --version, and one form of usage error with one exit status. The help text
// is made from the program's table of options.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

// The exit status of a usage error, in every program.
inline constexpr int kUsageStatus = 1;

// One option. `value` names its value in the help text ("NAME"); a flag has none.
struct Option {
    std::string_view name;  // without the leading "--"
    std::string_view value;
    std::string_view help;  // its text in the help; a line break continues it indented
};

// One operand of the usage line: exactly one, at most one, or any number.
struct Operand {
    enum class Count { One, Optional, AnyNumber };
    std::string_view name;
    Count count = Count::One;
};

// What a program accepts. The operands that must be given come first.
struct Usage {
    std::string_view program;
    std::vector<Operand> operands;
    std::vector<Option> options;  // besides --help and --version, which every program has
    std::string_view about;       // help text between the usage line and the options
    std::string_view more;        // help text after the options (the exit status, say)
    // Words for which this holds are operands wherever they stand, even where they look
    // like an option or follow an option that wants a value.
    bool (*alwaysOperand)(std::string_view word) = nullptr;
    // The exit status of a usage error in this program.
    int usageStatus = kUsageStatus;
};

// The options given, in the order given, and the operands.
struct Arguments {
    std::vector<std::pair<std::string, std::string>> options;  // name, value ("" for a flag)
    std::vector<std::string> operands;

    bool Has(std::string_view name) const;
    // The value given last, or nullopt when the option was not given.
    std::optional<std::string> Value(std::string_view name) const;
    std::vector<std::string> Values(std::string_view name) const;
};

// What a command line asks for. `text` is the help or version text for standard output,
// or the usage error for standard error.
struct Parsed {
    enum class Outcome { Run, Help, Version, UsageError };
    Outcome outcome = Outcome::Run;
    Arguments arguments;
    std::string text;
};

// Reads `words` (the arguments without the program's name) from left to right: --help or
// --version ends the reading with its text, and so does the first unknown option, an
// option without its value or a flag given one (a usage error); the operands are counted
// at the end. A long option may be shortened to a prefix no other option shares.
// Built on getopt_long, whose state is global: not for two threads at once.
Parsed ParseArguments(const std::vector<std::string>& words, const Usage& usage);

// The usage error's text for `problem`: "<program>: <problem>", the usage line and the hint
// to --help. For what a program checks itself once the words are read.
std::string UsageErrorText(const Usage& usage, std::string_view problem);

// For main(): reads argv. Returns the arguments, or nullopt with `exitStatus` set when the
// program is done: 0 after the help or version text (written to standard output),
// usage.usageStatus after a usage error (written to standard error).
std::optional<Arguments> ReadArguments(int argc, char** argv, const Usage& usage, int& exitStatus);

}  // namespace base
