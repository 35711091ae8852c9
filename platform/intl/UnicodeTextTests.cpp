#include "platform/intl/UnicodeText.h"

#include "platform/base/Exception.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// "Rain" followed by a cloud with rain, a character outside the basic plane (two UTF-16 units).
constexpr const char* kRainWithEmoji = "Rain\xF0\x9F\x8C\xA7";

TEST(UnicodeText, LengthCountsUTF16Units)
{
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("Zürich"), 6u);
    EXPECT_EQ(utf16Length(kRainWithEmoji), 6u);
    EXPECT_EQ(utf16Length("a\xFF"), 2u);
    EXPECT_EQ(utf16String(kRainWithEmoji).size(), 6u);
    EXPECT_EQ(utf8String(utf16String(kRainWithEmoji)), kRainWithEmoji);
    EXPECT_EQ(utf8String(u"a\xD800"), "a\xEF\xBF\xBD");
}

TEST(UnicodeText, CuttingATextEndingOutsideTheBasicPlaneNeverSplitsTheCharacter)
{
    EXPECT_EQ(substringToIndex(kRainWithEmoji, 6), kRainWithEmoji);
    EXPECT_EQ(substringToIndex(kRainWithEmoji, 5), "Rain");
    EXPECT_EQ(substringToIndex(kRainWithEmoji, 4), "Rain");
    EXPECT_EQ(substringFromIndex(kRainWithEmoji, 4), "\xF0\x9F\x8C\xA7");
    EXPECT_EQ(substringFromIndex(kRainWithEmoji, 5), "\xF0\x9F\x8C\xA7");
    EXPECT_EQ(substringFromIndex(kRainWithEmoji, 6), "");
    EXPECT_EQ(substringWithRange(kRainWithEmoji, 1, 3), "ain");
    EXPECT_EQ(substringWithRange("Zürich", 1, 2), "ür");
    EXPECT_EQ(composedCharacterCount(kRainWithEmoji), 5u);
    EXPECT_EQ(prefixOfComposedCharacters(kRainWithEmoji, 5), kRainWithEmoji);
    EXPECT_EQ(prefixOfComposedCharacters(kRainWithEmoji, 4), "Rain");
}

TEST(UnicodeText, CutsPastTheEndRaiseRangeException)
{
    EXPECT_THROW(substringToIndex("abc", 4), Exception);
    EXPECT_THROW(substringFromIndex(kRainWithEmoji, 7), Exception);
    EXPECT_THROW(substringWithRange("abc", 2, 2), Exception);
    EXPECT_THROW(substringWithRange("abc", 1, SIZE_MAX), Exception);
    try {
        substringToIndex("abc", 9);
    } catch (const Exception& exception) {
        EXPECT_EQ(exception.name(), NSRangeException);
    }
}

TEST(UnicodeText, ComposedCharactersKeepMarksAndSequencesTogether)
{
    // "e" with a combining acute accent, and a flag made of two regional indicators.
    const char* accented = "e\xCC\x81t\xC3\xA9";
    const char* flag = "\xF0\x9F\x87\xA8\xF0\x9F\x87\xA6!";
    EXPECT_EQ(composedCharacterCount(accented), 3u);
    EXPECT_EQ(prefixOfComposedCharacters(accented, 1), "e\xCC\x81");
    EXPECT_EQ(composedCharacterCount(flag), 2u);
    EXPECT_EQ(prefixOfComposedCharacters(flag, 1), "\xF0\x9F\x87\xA8\xF0\x9F\x87\xA6");
    EXPECT_EQ(prefixOfComposedCharacters(flag, 0), "");
    EXPECT_EQ(prefixOfComposedCharacters(flag, 10), flag);
}

TEST(UnicodeText, TrimmingWhitespaceAndNewlines)
{
    EXPECT_EQ(trimWhitespaceAndNewlines(" \t\n\r 5m 1h\xC2\xA0\n"), "5m 1h");
    EXPECT_EQ(trimWhitespaceAndNewlines("\xE2\x80\xA8x\xE3\x80\x80"), "x");
    EXPECT_EQ(trimWhitespaceAndNewlines(" \n "), "");
    EXPECT_EQ(trimWhitespace("\t a b \n"), "a b \n");
    EXPECT_TRUE(isWhitespace(0x2003));
    EXPECT_FALSE(isWhitespace('\n'));
}

// Each case through both trims: ASCII ends are cut byte by byte, anything else by decoding, and
// the two must agree on where a text begins and ends.
TEST(UnicodeText, TrimmingAcrossASCIIAndOtherEnds)
{
    struct Case {
        const char* text;
        const char* withoutWhitespaceAndNewlines;
        const char* withoutWhitespace;
    };
    const Case cases[] = {
        { "", "", "" },
        { "abc", "abc", "abc" },
        { " a b\t", "a b", "a b" },
        { "   ", "", "" },
        // Vertical tab and form feed are line breaks; the other ASCII controls stay.
        { "\x0B\x0Cv\x1F", "v\x1F", "\x0B\x0Cv\x1F" },
        { "\x1Cv\x7F", "\x1Cv\x7F", "\x1Cv\x7F" },
        // No-break space, next line, line and paragraph separators, ideographic space.
        { "\xC2\xA0x\xC2\xA0", "x", "x" },
        { "\xC2\x85x\xC2\x85", "x", "\xC2\x85x\xC2\x85" },
        { " \xE2\x80\xA8 x \xE2\x80\xA9 ", "x", "\xE2\x80\xA8 x \xE2\x80\xA9" },
        { "\xE3\x80\x80", "", "" },
        // Letters outside ASCII at the ends or inside stay whole.
        { " \xC3\xA9t\xC3\xA9 ", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9" },
        { " z\xC2\xA0y ", "z\xC2\xA0y", "z\xC2\xA0y" },
        { "x \xF0\x9F\x98\x80\xE3\x80\x80", "x \xF0\x9F\x98\x80", "x \xF0\x9F\x98\x80" },
        // Bytes that are not UTF-8 are kept as they are, never taken for white space.
        { " \xC3 ", "\xC3", "\xC3" },
        { "\xE2\x80 \n", "\xE2\x80", "\xE2\x80 \n" },
        { "\n\xFFz\xC3\xA0\xC2", "\xFFz\xC3\xA0\xC2", "\n\xFFz\xC3\xA0\xC2" },
    };
    for (auto& entry : cases) {
        SCOPED_TRACE(entry.text);
        EXPECT_EQ(trimWhitespaceAndNewlines(entry.text), entry.withoutWhitespaceAndNewlines);
        EXPECT_EQ(trimWhitespace(entry.text), entry.withoutWhitespace);
    }
    // Every ASCII character at both ends is cut exactly when the character tests call it white space.
    for (char32_t c = 1; c < 0x80; ++c) {
        SCOPED_TRACE(static_cast<int>(c));
        std::string end(1, static_cast<char>(c));
        auto text = end + "\xC3\xA9" + end;
        EXPECT_EQ(trimWhitespaceAndNewlines(text), isWhitespaceOrNewline(c) ? "\xC3\xA9" : text);
        EXPECT_EQ(trimWhitespace(text), isWhitespace(c) ? "\xC3\xA9" : text);
        EXPECT_EQ(trimWhitespaceAndNewlines(end + "x" + end), isWhitespaceOrNewline(c) ? "x" : end + "x" + end);
    }
}

TEST(UnicodeText, CaseMapping)
{
    EXPECT_EQ(uppercaseString("straße istanbul"), "STRASSE ISTANBUL");
    EXPECT_EQ(lowercaseString("ÉTÉ I"), "été i");
    EXPECT_EQ(capitalizedString("hello wORLD\tnew-york  é"), "Hello World\tNew-york  É");
}

TEST(UnicodeText, CaseInsensitiveCompareAndSearch)
{
    EXPECT_EQ(caseInsensitiveCompare("Storm", "sTORM"), ComparisonResult::OrderedSame);
    EXPECT_EQ(caseInsensitiveCompare("apple", "Banana"), ComparisonResult::OrderedAscending);
    EXPECT_EQ(caseInsensitiveCompare("b", "A"), ComparisonResult::OrderedDescending);
    EXPECT_TRUE(equalsIgnoringCase("STRASSE", "straße"));

    EXPECT_EQ(rangeOfStringIgnoringCase("Gender: M, Married", "married"), (TextRange { 11, 7 }));
    EXPECT_EQ(rangeOfStringIgnoringCase("Große Straße", "STRASSE"), (TextRange { 7, 7 }));
    // "ss" must not match half of the folded "ß".
    EXPECT_EQ(rangeOfStringIgnoringCase("aßb", "sb"), std::nullopt);
    EXPECT_EQ(rangeOfStringIgnoringCase("abc", ""), std::nullopt);
    EXPECT_TRUE(containsStringIgnoringCase("Zürich", "ÜR"));
    EXPECT_FALSE(containsStringIgnoringCase("Zurich", "ür"));
}

} // namespace
