/*
 * Turns a command line into options and operands by the program's own table, and makes the help
 * and error texts from that same table. ParseArguments adds the two built-in options, hands the
 * words to getopt_long, puts the operands back into their order on the command line and checks
 * their number. ReadArguments wraps it for main: it prints the text of an outcome other than a run
 * and sets the exit status. getopt_long keeps its position in globals, which ParseArguments resets
 * before its loop, so one parse must end before the next begins.
 */
#include "base/Options.h"

#include <getopt.h>

#include <algorithm>
#include <iostream>

#include "base/SafeText.h"

namespace base {

namespace {

// getopt_long returns kFirstOption + the option's index: beyond every character it returns.
constexpr int kFirstOption = 256;

// The program's options, then --help and --version.
std::vector<Option> AllOptions(const Usage& usage) {
    std::vector<Option> all = usage.options;
    // ParseArguments finds these two by position, so they must stay last and in this order.
    all.push_back({"help", "", "show this text and end"});
    all.push_back({"version", "", "show the program's version and end"});
    return all;
}

std::string Synopsis(const Usage& usage) {
    std::string line(usage.program);
    if (!usage.options.empty()) line += " [OPTION]...";
    for (const Operand& operand : usage.operands) {
        const std::string name(operand.name);
        switch (operand.count) {
            case Operand::Count::One:
                line += ' ' + name;
                break;
            case Operand::Count::Optional:
                line += " [" + name + ']';
                break;
            case Operand::Count::AnyNumber:
                line += " [" + name + "]...";
                break;
        }
    }
    return line;
}

std::string HelpText(const Usage& usage) {
    std::vector<std::pair<std::string, std::string_view>> rows;
    for (const Option& option : AllOptions(usage)) {
        std::string left = "--" + std::string(option.name);
        if (!option.value.empty()) left += ' ' + std::string(option.value);
        rows.emplace_back(std::move(left), option.help);
    }
    if (!usage.operands.empty())
        rows.emplace_back("--", "the words after it are operands, even those starting with -");
    std::size_t width = 0;
    // The widest left column sets the padding: with only --help and --version it is 9, so --help
    // gets 9 - 6 + 2 = 5 spaces after it.
    for (const auto& row : rows) width = std::max(width, row.first.size());

    std::string text = "Usage: " + Synopsis(usage) + '\n';
    if (!usage.about.empty()) text += '\n' + std::string(usage.about);
    text += "\nOptions:\n";
    for (const auto& [left, help] : rows) {
        text += "  " + left + std::string(width - left.size() + 2, ' ');
        // A continued line starts under the help column: 2 for the margin, the width, and 2 for
        // the gap.
        for (char c : help)
            text += c == '\n' ? '\n' + std::string(width + 4, ' ') : std::string(1, c);
        text += '\n';
    }
    if (!usage.more.empty()) text += '\n' + std::string(usage.more);
    return text;
}

// What is wrong with `word`, an option getopt_long did not take.
std::string UnknownOption(const std::vector<Option>& options, std::string_view word) {
    if (word.starts_with("--")) {
        // Without a '=' find gives npos, and the huge count left after subtracting 2 is cut to the
        // rest of the word; in --na=x the count is 4 - 2, so the prefix is na.
        const std::string_view prefix = word.substr(2, word.find('=') - 2);
        std::string names;
        for (const Option& option : options)
            if (option.name.starts_with(prefix))
                names += (names.empty() ? "--" : ", --") + std::string(option.name);
        if (names.find(',') != std::string::npos)
            return "ambiguous option " + SafeText(word) + " (" + names + ')';
    }
    return "unknown option " + SafeText(word);
}

}  // namespace

bool Arguments::Has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(),
                       [&](const auto& given) { return given.first == name; });
}

std::optional<std::string> Arguments::Value(std::string_view name) const {
    for (auto given = options.rbegin(); given != options.rend(); ++given)
        if (given->first == name) return given->second;
    return std::nullopt;
}

std::vector<std::string> Arguments::Values(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& given : options)
        if (given.first == name) values.push_back(given.second);
    return values;
}

std::string UsageErrorText(const Usage& usage, std::string_view problem) {
    const std::string program(usage.program);
    return program + ": " + std::string(problem) + "\nUsage: " + Synopsis(usage) + "\nTry '" +
           program + " --help' for more.\n";
}

Parsed ParseArguments(const std::vector<std::string>& words, const Usage& usage) {
    const std::vector<Option> options = AllOptions(usage);
    const std::size_t help = usage.options.size(), version = help + 1;
    std::vector<std::string> names;  // getopt_long wants terminated names
    for (const Option& option : options) names.emplace_back(option.name);
    // Its entries point into `names`, which is complete by now and must not change while the table
    // is used.
    std::vector<struct option> table;
    for (std::size_t i = 0; i < options.size(); ++i)
        table.push_back({names[i].c_str(),
                         options[i].value.empty() ? no_argument : required_argument, nullptr,
                         kFirstOption + static_cast<int>(i)});
    table.push_back({nullptr, 0, nullptr, 0});

    // getopt_long reads the words that are not always operands, as argv[1] onwards; `at`
    // gives each one's place among all words, so that the operands keep their order.
    std::vector<std::pair<std::size_t, std::string>> operands;
    // `seen` and `at` grow together; index 0 is the program's name, which getopt_long skips.
    std::vector<std::string> seen{std::string(usage.program)};
    std::vector<std::size_t> at{0};
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (usage.alwaysOperand && usage.alwaysOperand(words[i])) {
            operands.emplace_back(i, words[i]);
        } else {
            seen.push_back(words[i]);
            at.push_back(i);
        }
    }
    std::vector<char*> argv;
    for (std::string& word : seen) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(seen.size());

    Parsed parsed;
    const auto fail = [&](const std::string& problem) {
        parsed.outcome = Parsed::Outcome::UsageError;
        parsed.arguments = {};
        parsed.text = UsageErrorText(usage, problem);
        return parsed;
    };
    opterr = 0;  // the messages are ours
    optind = 0;  // 0 starts glibc's getopt afresh
    for (;;) {
        // Taken before the call, because the call moves optind on, by two words for an option with
        // a separate value.
        const int word = std::max(optind, 1);  // the word this call reads
        // "-": operands come back in place, as 1; ":": a missing value comes back as ':'.
        const int c = getopt_long(argc, argv.data(), "-:", table.data(), nullptr);
        if (c == -1) break;
        if (c == 1) {
            operands.emplace_back(at[word], optarg);
            continue;
        }
        // For an option of the table, optopt holds its number, from kFirstOption up; for an
        // unknown long option it is 0 and for an unknown short one its character, both below 256.
        const bool known = optopt >= kFirstOption;
        const std::string name = known ? "--" + names[optopt - kFirstOption] : "";
        if (c == ':') return fail("option " + name + " needs a value");
        if (c == '?')
            return fail(known ? "option " + name + " takes no value"
                              : UnknownOption(options, seen[word]));
        const std::size_t index = static_cast<std::size_t>(c - kFirstOption);
        if (index == help) {
            parsed.outcome = Parsed::Outcome::Help;
            parsed.text = HelpText(usage);
            return parsed;
        }
        if (index == version) {
            parsed.outcome = Parsed::Outcome::Version;
            parsed.text = std::string(usage.program) + " " QRX_VERSION "\n";
            return parsed;
        }
        // The name comes from the table, so a shortened option is stored in full: --verb is kept
        // as verbose when that is its only match. optarg is null for a flag.
        parsed.arguments.options.emplace_back(names[index], optarg ? optarg : "");
    }
    // The words after "--" were not returned by the loop; optind stands on the first of them.
    for (int i = optind; i < argc; ++i) operands.emplace_back(at[i], seen[i]);
    // The words that are always operands were added first, whatever their place; sorting by place
    // restores the order. No two places are equal, so the texts never decide it.
    std::sort(operands.begin(), operands.end());
    for (auto& operand : operands) parsed.arguments.operands.push_back(std::move(operand.second));

    // The operands that must be given come first, so the k-th one given fills the k-th.
    const std::size_t given = operands.size();
    std::size_t required = 0, most = 0;
    bool unlimited = false;
    for (const Operand& operand : usage.operands) {
        // `required` counts the needed operands before this one: with one given and two needed,
        // the first passes (0 against 1) and the second is reported as missing (1 against 1).
        if (operand.count == Operand::Count::One && required++ == given)
            return fail("missing " + std::string(operand.name));
        most += operand.count != Operand::Count::AnyNumber;
        unlimited |= operand.count == Operand::Count::AnyNumber;
    }
    // `most` is also the index of the first operand too many; its text is copied into the message
    // before fail clears the arguments.
    if (!unlimited && given > most)
        return fail("unexpected argument " + SafeText(parsed.arguments.operands[most]));
    return parsed;
}

std::optional<Arguments> ReadArguments(int argc, char** argv, const Usage& usage, int& exitStatus) {
    Parsed parsed =
        ParseArguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), usage);
    switch (parsed.outcome) {
        case Parsed::Outcome::Run:
            return std::move(parsed.arguments);
        case Parsed::Outcome::Help:
        case Parsed::Outcome::Version:
            std::cout << parsed.text << std::flush;
            exitStatus = 0;
            break;
        case Parsed::Outcome::UsageError:
            std::cerr << parsed.text;
            exitStatus = usage.usageStatus;
            break;
    }
    return std::nullopt;
}

}  // namespace base
