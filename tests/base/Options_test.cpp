// The one option parser of the programs: options with and without values, operands,
// --help and --version, and the usage errors.

#include "base/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Outcome = base::Parsed::Outcome;
using Count = base::Operand::Count;

// A lookup program's options: values, flags, and any number of operands.
const base::Usage kFind{
    "find",
    {{"ZIP", Count::AnyNumber}},
    {{"city", "NAME", "the city"},
     {"miles", "N", "how far\naround"},
     {"near", "ZIP", "around this zip code"},
     {"no-header", "", "no header line"}},
    "Finds zip codes.\n",
    "Exit status: 0 or 1.\n",
};

// Files to work on: one operand that must be given and one that may.
const base::Usage kRepair{"repair", {{"DATABASE"}, {"BACKUP", Count::Optional}}, {}, "", ""};

// Words holding "keep" are operands wherever they stand.
const base::Usage kKeep{
    "keep", {{"WORD", Count::AnyNumber}}, {{"flag", "", ""}}, "", "", [](std::string_view word) {
        // Decides before a word is read as an option: --keep contains the letters and stays an
        // operand despite its dashes, while --flag does not and is parsed as usual.
        return word.find("keep") != word.npos;
    }};

// The options given, as "name=value" in order.
std::vector<std::string> Given(const base::Arguments& arguments) {
    // A flag has an empty value, so it comes out as "no-header=", the same form as an option given
    // an empty value.
    std::vector<std::string> given;
    for (const auto& [name, value] : arguments.options) given.push_back(name + "=" + value);
    return given;
}

// Each row is one command line with the full result expected of it. Words are read from left to
// right, and the first one that asks for help or the version, or is wrong, settles the outcome;
// what follows it is not judged.
TEST(Options, ReadsTheCommandLineByItsTable) {
    struct Case {
        const char* name;
        // A reference, so the rows share the tables above instead of copying them; the tables must
        // outlive the rows.
        const base::Usage& usage;
        std::vector<std::string> words;
        Outcome outcome;
        std::vector<std::string> options;   // "name=value", in order (outcome Run)
        std::vector<std::string> operands;  // (outcome Run)
        // Empty for Run, since a command line that parses has nothing to print.
        std::string text;                   // the whole text, or for Help a part of it
    };
    // The ending shared by the usage errors of a program: its usage line, then the pointer to
    // --help. The rows put their own first line before it.
    const std::string tryFind = "Usage: find [OPTION]... [ZIP]...\nTry 'find --help' for more.\n";
    const std::string tryRepair =
        "Usage: repair DATABASE [BACKUP]\nTry 'repair --help' for more.\n";
    // An option may be shortened while only one name fits: --mi means miles and --no means
    // no-header, but --n fits both near and no-header and is refused with the two listed. An
    // option that needs a value takes the next word whatever it looks like, so --city --near gives
    // city the value "--near". A lone "-" is an operand. Messages show an escape character as "?",
    // so a word from the command line cannot send control sequences to the terminal, and they give
    // the full name of a shortened option, --near for --ne.
    const Case cases[] = {
        {"nothing", kFind, {}, Outcome::Run, {}, {}, ""},
        {"valueAsNextWord", kFind, {"--city", "Boston"}, Outcome::Run, {"city=Boston"}, {}, ""},
        {"valueAfterEquals", kFind, {"--city=New York"}, Outcome::Run, {"city=New York"}, {}, ""},
        {"emptyValue", kFind, {"--city="}, Outcome::Run, {"city="}, {}, ""},
        {"valueLookingLikeAnOption",
         kFind,
         {"--city", "--near"},
         Outcome::Run,
         {"city=--near"},
         {},
         ""},
        {"flag", kFind, {"--no-header"}, Outcome::Run, {"no-header="}, {}, ""},
        {"repeated",
         kFind,
         {"--near", "1", "--near=2"},
         Outcome::Run,
         {"near=1", "near=2"},
         {},
         ""},
        {"operandsAmongOptions",
         kFind,
         {"02134", "--miles", "5", "-", "02135"},
         Outcome::Run,
         {"miles=5"},
         {"02134", "-", "02135"},
         ""},
        {"afterDoubleDash",
         kFind,
         {"--no-header", "--", "--city", "-x"},
         Outcome::Run,
         {"no-header="},
         {"--city", "-x"},
         ""},
        {"uniquePrefix",
         kFind,
         {"--mi", "3", "--no"},
         Outcome::Run,
         {"miles=3", "no-header="},
         {},
         ""},
        {"oneAndOptional", kRepair, {"a", "b"}, Outcome::Run, {}, {"a", "b"}, ""},
        {"optionalLeftOut", kRepair, {"a"}, Outcome::Run, {}, {"a"}, ""},
        {"alwaysOperandKeepsItsPlace",
         kKeep,
         {"one", "--keep", "--flag", "two", "--", "--keep2"},
         Outcome::Run,
         {"flag="},
         {"one", "--keep", "two", "--keep2"},
         ""},

        {"help",
         kFind,
         {"--help"},
         Outcome::Help,
         {},
         {},
         "Usage: find [OPTION]... [ZIP]...\n\nFinds"},
        {"helpTable",
         kFind,
         {"--help"},
         Outcome::Help,
         {},
         {},
         "Options:\n"
         "  --city NAME  the city\n"
         "  --miles N    how far\n"
         "               around\n"
         "  --near ZIP   around this zip code\n"
         "  --no-header  no header line\n"
         "  --help       show this text and end\n"
         "  --version    show the program's version and end\n"
         "  --           the words after it are operands, even those starting with -\n"
         "\nExit status: 0 or 1.\n"},
        {"helpWinsOverWhatFollows",
         kRepair,
         {"--help", "a", "b", "c", "--bogus"},
         Outcome::Help,
         {},
         {},
         "Usage: repair DATABASE [BACKUP]\n"},
        {"version",
         kRepair,
         {"x", "--version"},
         Outcome::Version,
         {},
         {},
         "repair " QRX_VERSION "\n"},
        {"helpAfterDoubleDashIsAnOperand",
         kFind,
         {"--", "--help"},
         Outcome::Run,
         {},
         {"--help"},
         ""},

        {"unknownLong",
         kFind,
         {"--bogus"},
         Outcome::UsageError,
         {},
         {},
         "find: unknown option --bogus\n" + tryFind},
        {"unknownShortKeepsTheWholeWord",
         kRepair,
         {"-\x1b[31mx"},
         Outcome::UsageError,
         {},
         {},
         "repair: unknown option -?[31mx\n" + tryRepair},
        {"unknownFirstWins",
         kFind,
         {"--bogus", "--help"},
         Outcome::UsageError,
         {},
         {},
         "find: unknown option --bogus\n" + tryFind},
        {"ambiguousPrefix",
         kFind,
         {"--n=1"},
         Outcome::UsageError,
         {},
         {},
         "find: ambiguous option --n=1 (--near, --no-header)\n" + tryFind},
        {"valueMissing",
         kFind,
         {"--city"},
         Outcome::UsageError,
         {},
         {},
         "find: option --city needs a value\n" + tryFind},
        {"valueMissingAbbreviated",
         kFind,
         {"x", "--ne"},
         Outcome::UsageError,
         {},
         {},
         "find: option --near needs a value\n" + tryFind},
        {"flagGivenAValue",
         kFind,
         {"--no-header=yes"},
         Outcome::UsageError,
         {},
         {},
         "find: option --no-header takes no value\n" + tryFind},
        {"operandMissing",
         kRepair,
         {},
         Outcome::UsageError,
         {},
         {},
         "repair: missing DATABASE\n" + tryRepair},
        {"operandTooMany",
         kRepair,
         {"a", "b", "c\x1b[2J"},
         Outcome::UsageError,
         {},
         {},
         "repair: unexpected argument c?[2J\n" + tryRepair},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const base::Parsed parsed = base::ParseArguments(c.words, c.usage);
        EXPECT_EQ(parsed.outcome, c.outcome);
        if (c.outcome == Outcome::Help) {
            // Help is long, so a row checks just a piece of it; two rows with the same command
            // line check the top and the option table separately. The other outcomes must match to
            // the last character.
            EXPECT_NE(parsed.text.find(c.text), std::string::npos) << parsed.text;
        } else {
            EXPECT_EQ(parsed.text, c.text);
        }
        // Checked for each outcome, not for Run alone: the rows for help, version and usage errors
        // expect both lists empty, even where a good word came first, as the x in "x --version".
        // Arguments are thus handed over only when the whole line was read.
        EXPECT_EQ(Given(parsed.arguments), c.options);
        EXPECT_EQ(parsed.arguments.operands, c.operands);
    }
}

// Repeating an option is no error. Value gives the last one, so a later word overrides an earlier
// one, while Values keeps them all in the order given, here 1 and then 2.
TEST(Options, ValueIsTheLastGiven) {
    const base::Parsed parsed =
        base::ParseArguments({"--near", "1", "--city", "A", "--near", "2"}, kFind);
    EXPECT_TRUE(parsed.arguments.Has("city"));
    EXPECT_FALSE(parsed.arguments.Has("miles"));
    EXPECT_EQ(parsed.arguments.Value("near"), "2");
    EXPECT_EQ(parsed.arguments.Value("miles"), std::nullopt);
    EXPECT_EQ(parsed.arguments.Values("near"), (std::vector<std::string>{"1", "2"}));
}

// A program that takes no operands and has only --help and --version.
TEST(Options, ProgramWithoutOperands) {
    // With both tables empty, the usage line has neither [OPTION]... nor an operand, and the help
    // leaves out the row for "--".
    const base::Usage bare{"bare", {}, {}, "Does one thing.\n", ""};
    const base::Parsed extra = base::ParseArguments({"x"}, bare);
    EXPECT_EQ(extra.text,
              "bare: unexpected argument x\nUsage: bare\nTry 'bare --help' for more.\n");
    // The descriptions line up after the longest entry, here --version, so the column is narrower
    // than in the table of `find`. The empty closing text adds no blank line at the end.
    EXPECT_EQ(base::ParseArguments({"--help"}, bare).text,
              "Usage: bare\n\nDoes one thing.\n\nOptions:\n"
              "  --help     show this text and end\n"
              "  --version  show the program's version and end\n");
}

// The exit status of ReadArguments: 0 after --help, the program's own usage status after a
// usage error (kUsageStatus unless the program names another).
TEST(Options, UsageErrorEndsWithTheProgramsStatus) {
    // Not const, unlike `plain`, because its status is set after construction; `plain` keeps the
    // default.
    base::Usage own{"own", {}, {}, "", ""};
    own.usageStatus = 2;
    const base::Usage plain{"plain", {}, {}, "", ""};
    struct Case {
        const char* name;
        const base::Usage& usage;
        std::string word;
        int status;
    };
    const Case cases[] = {
        {"ownStatus", own, "--bad", 2},
        {"defaultStatus", plain, "--bad", base::kUsageStatus},
        {"helpIsNoError", own, "--help", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // argv needs pointers to writable characters, so the words are copied into strings of this
        // round, which outlive the call.
        std::string program(c.usage.program), word = c.word;
        // Laid out as main receives it: two words, then a null pointer that the count of 2 leaves
        // out.
        char* argv[] = {program.data(), word.data(), nullptr};
        // None of the expected statuses is -1, so a call that forgets to set the status fails the
        // comparison.
        int status = -1;
        // Both streams are captured, so neither the help text nor the error message ends up in the
        // test's own output.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // False tells the caller to end with `status`, and it is returned after --help as well as
        // after an error; only the status tells the two apart.
        EXPECT_FALSE(base::ReadArguments(2, argv, c.usage, status));
        // The text is thrown away, but the captures must be ended here: googletest allows one
        // capture of a stream at a time, and the next round starts new ones.
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
    }
}

}  // namespace
