/*
 * Checks the written and parsed forms of numbers against literal texts, across locales, patterns
 * and styles. Tests that depend on the current locale create a TestEnvironment and set that locale
 * themselves; the others name a locale or use fixedFormat, so the machine's settings don't decide
 * the outcome. Rounding cases are mostly exact ties, where half-even differs from the more common
 * half-up.
 */
#include "platform/intl/NumberFormatter.h"

#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The text must be a valid decimal, because the optional is dereferenced unchecked.
Decimal decimal(const char* text) { return *Decimal::fromString(text); }

TEST(NumberFormatter, PatternCasesInTheCurrentLocale)
{
    struct Case {
        const char* locale;
        const char* pattern;
        double value;
        const char* text;
    };
    // 0.125, 0.375 and 10.25 are exact in binary, so they are true ties and end on an even digit:
    // 0.12, 0.38 and 10,2. The "000" pattern sets a minimum of three digits, which pads 7 to
    // "007".
    const Case cases[] = {
        { "en_US", "#0.##", 1.5, "1.5" },
        { "en_US", "#0.##", 2, "2" },
        { "en_US", "#0.##", 1234.567, "1234.57" },
        { "en_US", "#0.##", 0.125, "0.12" },
        { "en_US", "#0.##", 0.375, "0.38" },
        { "en_US", "#0.##", 0.3048 * 10, "3.05" },
        { "en_US", "#0.##", -2.5, "-2.5" },
        { "de_DE", "#0.##", 1.5, "1,5" },
        { "de_DE", "#,##0.00", 1234.5, "1.234,50" },
        { "en_US", "000", 7, "007" },
        { "fr_FR", "#0.#", 10.25, "10,2" },
    };
    TestEnvironment env;
    for (const auto& c : cases) {
        // This has to come before the formatter is constructed, since the constructor is what
        // reads the current locale.
        Locale::setCurrentForTesting(c.locale);
        NumberFormatter formatter;
        formatter.setFormat(c.pattern);
        EXPECT_EQ(formatter.stringFromNumber(c.value), c.text) << c.locale << " " << c.pattern << " " << c.value;
    }
}

TEST(NumberFormatter, FixedFormatIgnoresTheCurrentLocale)
{
    TestEnvironment env;
    // German writes a decimal comma, so a formatter that picked up the current locale would fail
    // all three expectations.
    Locale::setCurrentForTesting("de_DE");
    auto formatter = NumberFormatter::fixedFormat("#0.##");
    EXPECT_EQ(formatter.stringFromNumber(1.5), "1.5");
    EXPECT_EQ(formatter.numberFromString("1.5"), 1.5);
    EXPECT_EQ(formatter.numberFromString("1,5"), std::nullopt);
}

TEST(NumberFormatter, Styles)
{
    struct Case {
        NumberFormatterStyle style;
        double value;
        const char* text;
    };
    // 1.5 and 2.5 both give "2", the even neighbour of each. The Decimal style groups and keeps
    // three decimals, and Percent multiplies by 100.
    const Case cases[] = {
        { NumberFormatterStyle::None, 1.5, "2" },
        { NumberFormatterStyle::None, 2.5, "2" },
        { NumberFormatterStyle::None, 12345, "12345" },
        { NumberFormatterStyle::Decimal, 1234.5678, "1,234.568" },
        { NumberFormatterStyle::Percent, 0.25, "25%" },
    };
    for (const auto& c : cases) {
        NumberFormatter formatter;
        formatter.setLocale(Locale("en_US"));
        formatter.setNumberStyle(c.style);
        EXPECT_EQ(formatter.stringFromNumber(c.value), c.text) << c.value;
    }
}

TEST(NumberFormatter, DecimalsRoundTheirOwnDigits)
{
    auto formatter = NumberFormatter::fixedFormat("#0.##");
    EXPECT_EQ(formatter.stringFromDecimal(decimal("2.675")), "2.68");
    EXPECT_EQ(formatter.stringFromDecimal(decimal("0.125")), "0.12");
    EXPECT_EQ(formatter.stringFromDecimal(decimal("-29.92")), "-29.92");
    EXPECT_EQ(formatter.stringFromDecimal(decimal("30.10")), "30.1");
    auto whole = NumberFormatter::fixedFormat("#0");
    // More digits than a double holds.
    EXPECT_EQ(whole.stringFromDecimal(decimal("12345678901234567890.5")), "12345678901234567890");
    // Both inputs are ties: 890.5 at the end goes down to the even 890, 891.5 up to the even 892.
    // Doubles of this size lie 2048 apart and could not tell them apart.
    EXPECT_EQ(whole.stringFromDecimal(decimal("12345678901234567891.5")), "12345678901234567892");
    auto fine = NumberFormatter::fixedFormat("0.######################");
    EXPECT_EQ(fine.stringFromDecimal(decimal("0.1234567890123456789012")), "0.1234567890123456789012");
}

TEST(NumberFormatter, ParsingNeedsTheWholeText)
{
    NumberFormatter german;
    german.setLocale(Locale("de_DE"));
    german.setFormat("#0.##");
    EXPECT_EQ(german.numberFromString("1,5"), 1.5);
    EXPECT_EQ(german.decimalFromString("29,92"), decimal("29.92"));
    auto formatter = NumberFormatter::fixedFormat("#0.##");
    EXPECT_EQ(formatter.decimalFromString("0.10"), decimal("0.1"));
    EXPECT_EQ(formatter.numberFromString("-3"), -3.0);
    // The empty text is turned away before ICU sees it, while "1.5x" parses up to the x and fails
    // on the unread rest.
    for (const char* bad : { "", "abc", "1.5x", " 1.5", "1..5" })
        EXPECT_EQ(formatter.numberFromString(bad), std::nullopt) << bad;
}

} // namespace
