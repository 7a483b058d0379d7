/*
 * Checks that MenuAnswer drops the blanks around an answer, keeps those inside it and capitalizes
 * ASCII letters, while the two bytes of é pass unchanged.
 */
#include "maintenance/MainMenu.h"

#include <gtest/gtest.h>

namespace maintenance {
namespace {

TEST(MenuAnswerTest, CapitalsWithoutOuterBlanks) {
    struct Case {
        const char* typed;
        const char* answer;
    };
    const Case cases[] = {
        {"", ""},     {"   ", ""},      {"1", "1"},
        {" 1 ", "1"}, {"q", "Q"},       {"1q", "1Q"},
        {"c", "C"},   {" a b ", "A B"}, {"\xc3\xa9", "\xc3\xa9"},  // é stays
    };
    for (const Case& c : cases) EXPECT_EQ(MenuAnswer(c.typed), c.answer) << '"' << c.typed << '"';
}

}  // namespace
}  // namespace maintenance
