/*
 * Checks how a typed line is turned into an answer or refused, with one table row for each rule.
 * The test body runs once for each row and compares the verdict, and for an accepted line the text
 * as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/Console.h"

namespace {

struct AnswerCase {
    const char* name;
    const char* line;
    bool accepted;
    const char* answer;  // when accepted
};

class LineAnswerTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(LineAnswerTest, ParsesTypedLine) {
    const AnswerCase& c = GetParam();
    // The old content shows that an accepted empty line really clears the answer.
    std::string answer = "stale";
    EXPECT_EQ(console::ParseLineAnswer(c.line, answer), c.accepted);
    // For a refused line the content of the answer is left open.
    if (c.accepted) {
        EXPECT_EQ(answer, c.answer);
    }
}

// Blanks and tabs are dropped in front, but only blanks at the end. After a closing quote not even
// a blank may follow. The row's name becomes part of the test's name, so it must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rules, LineAnswerTest,
    testing::Values(AnswerCase{"Plain", "YES", true, "YES"}, AnswerCase{"Empty", "", true, ""},
                    AnswerCase{"OnlyBlanks", " \t ", true, ""},
                    AnswerCase{"BlanksAroundDropped", "  \t YES   ", true, "YES"},
                    AnswerCase{"InnerBlanksKept", "New  York ", true, "New  York"},
                    AnswerCase{"TrailingTabKept", "YES\t", true, "YES\t"},
                    AnswerCase{"CommaRedoes", "YES,NO", false, ""},
                    AnswerCase{"TrailingCommaRedoes", "YES,", false, ""},
                    AnswerCase{"Quoted", "\"a, b \"", true, "a, b "},
                    AnswerCase{"QuotedAfterBlanks", "  \" YES\"", true, " YES"},
                    AnswerCase{"QuotedThenTextRedoes", "\"YES\"X", false, ""},
                    AnswerCase{"QuotedThenBlankRedoes", "\"YES\" ", false, ""},
                    AnswerCase{"UnclosedQuoteTakesRest", "\"YES, no", true, "YES, no"},
                    AnswerCase{"EmptyQuoted", "\"\"", true, ""},
                    AnswerCase{"QuoteInsideKept", "ab\"c", true, "ab\"c"},
                    AnswerCase{"LeadingLineFeedSkipped", "\nYES", true, "YES"}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

}  // namespace
