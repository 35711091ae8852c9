/*
 * Runs the regular expression wrapper over small literal samples. Ranges count bytes of UTF-8
 * text, so some samples put accented letters before a match, where byte and character positions
 * differ. Creation yields nothing for a bad pattern, so each expression is asserted before use,
 * and substring is handed the searched text again.
 */
#include "platform/intl/RegularExpression.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(RegularExpression, MatchesGiveByteRangesOfTheText)
{
    struct Case {
        const char* pattern;
        uint32_t options;
        const char* text;
        std::vector<std::string> matches;
    };
    // The lazy quantifier in the third row stops at the nearest closing %%; a greedy one would
    // give a single match running from ZIP to CITY.
    const Case cases[] = {
        { "media:.*", 0, "media:content", { "media:content" } },
        { "media:.*", 0, "content", {} },
        { "%%.+?%%", 0, "a %%ZIP%% and %%CITY%%", { "%%ZIP%%", "%%CITY%%" } },
        { "\\d+", 0, "Zürich 8001, Genève 1201", { "8001", "1201" } },
        { "STORM", RegularExpression::CaseInsensitive, "storm Storm", { "storm", "Storm" } },
        { "a.b", 0, "a\nb", {} },
        { "a.b", RegularExpression::DotMatchesLineSeparators, "a\nb", { "a\nb" } },
        { "^x", RegularExpression::AnchorsMatchLines, "x\nx", { "x", "x" } },
        { "a.c", RegularExpression::IgnoreMetacharacters, "abc a.c", { "a.c" } },
        { "\\p{L}+", 0, "été 🌧 neige", { "été", "neige" } },
    };
    for (const auto& c : cases) {
        auto expression = RegularExpression::create(c.pattern, c.options);
        ASSERT_TRUE(expression) << c.pattern;
        std::vector<std::string> found;
        for (const auto& match : expression->matchesInString(c.text))
            found.push_back(match.substring(c.text));
        EXPECT_EQ(found, c.matches) << c.pattern << " in " << c.text;
        EXPECT_EQ(expression->numberOfMatchesInString(c.text), c.matches.size()) << c.pattern;
    }
}

TEST(RegularExpression, CaptureGroupsAndSearchRange)
{
    auto expression = RegularExpression::create("(\\w+)@(\\w+)?x");
    ASSERT_TRUE(expression);
    EXPECT_EQ(expression->numberOfCaptureGroups(), 2u);
    std::string text = "é ab@x cd@efx";
    auto first = expression->firstMatchInString(text);
    ASSERT_TRUE(first);
    // é takes two bytes and the space one, so ab@x starts at byte 3 and is 4 bytes long.
    EXPECT_EQ(first->range(), (TextRange { 3, 4 }));
    EXPECT_EQ(first->numberOfRanges(), 3u);
    EXPECT_EQ(first->substring(text, 1), "ab");
    // The literal needs the only x, so the optional second group takes no part: its range is
    // nothing, while its substring is empty.
    EXPECT_EQ(first->rangeAtIndex(2), std::nullopt);
    EXPECT_EQ(first->substring(text, 2), "");

    auto inRange = expression->firstMatchInString(text, TextRange { 7, 7 });
    ASSERT_TRUE(inRange);
    EXPECT_EQ(inRange->substring(text), "cd@efx");
    EXPECT_EQ(inRange->substring(text, 2), "ef");
    // {4, 3} covers bytes 4 to 6, so the match cannot reach back to the a. {3, 3} ends before the
    // x, and {100, 3} starts past the 14-byte text.
    EXPECT_EQ(expression->firstMatchInString(text, TextRange { 4, 3 })->substring(text), "b@x");
    EXPECT_FALSE(expression->firstMatchInString(text, TextRange { 3, 3 }));
    EXPECT_FALSE(expression->firstMatchInString(text, TextRange { 100, 3 }));
}

TEST(RegularExpression, ReplaceAllWithTemplates)
{
    auto expression = RegularExpression::create("%%(\\w+)%%");
    ASSERT_TRUE(expression);
    EXPECT_EQ(expression->stringByReplacingMatchesInString("%%A%%-%%B%% é", "<$1>"), "<A>-<B> é");
    // Unescaped, $1 would insert the captured A.
    EXPECT_EQ(
        expression->stringByReplacingMatchesInString("%%A%%", RegularExpression::escapedTemplateForString("$1\\")),
        "$1\\");
    EXPECT_EQ(expression->stringByReplacingMatchesInString("none", "x"), "none");
}

TEST(RegularExpression, EscapedPatternsMatchLiterally)
{
    for (const char* literal : { "{{", "}}", "$(x)", "a.b*c+?", "[^|]\\", "# x", "%%" }) {
        auto pattern = RegularExpression::escapedPatternForString(literal);
        // With this option an unescaped space is ignored and # opens a comment, so the literal # x
        // is found only if both are escaped.
        auto expression = RegularExpression::create(pattern, RegularExpression::AllowCommentsAndWhitespace);
        ASSERT_TRUE(expression) << literal;
        std::string text = std::string("ab") + literal + "cd";
        auto match = expression->firstMatchInString(text);
        ASSERT_TRUE(match) << literal;
        EXPECT_EQ(match->substring(text), literal);
    }
}

TEST(RegularExpression, InvalidPatternGivesNothingAndSaysWhy)
{
    std::string error;
    EXPECT_FALSE(RegularExpression::create("(unclosed", 0, &error));
    // The message has to quote the pattern it refuses.
    EXPECT_NE(error.find("(unclosed"), std::string::npos);
    EXPECT_FALSE(RegularExpression::create("*"));
}

} // namespace
