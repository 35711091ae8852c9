/*
 * Tests DateFormatter with two fixed instants, one in winter and one in summer, so that daylight
 * saving shows in the expected texts. The cases cover fixed patterns under foreign locales, strict
 * parsing, locale styles and templates. The last two tests guard the sharing of ICU formats:
 * neither a change of settings nor a copy may alter what another formatter answers. Tests that
 * change the current locale begin with a TestEnvironment.
 */
#include "platform/intl/DateFormatter.h"

#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// 2026-01-15 12:00:00 UTC (07:00 EST) and 2026-07-15 12:00:00 UTC (08:00 EDT).
constexpr Date kJanuary(1768478400);
constexpr Date kJuly(1784116800);

// Despite the winter abbreviation, the zone observes daylight saving: the July cases below expect
// EDT.
TimeZone eastern() { return *TimeZone::withAbbreviation("EST"); }

TEST(DateFormatter, FixedPatternsIgnoreTheUsersLocaleAndCalendar)
{
    TestEnvironment env;
    // These locales bring in other calendars and digits: th_TH counts Buddhist years, ar_EG writes
    // Arabic digits, and fa_IR has both its own calendar and its own digits.
    for (const char* identifier : { "en_US", "th_TH", "ar_EG", "de_DE@calendar=islamic", "fa_IR" }) {
        Locale::setCurrentForTesting(identifier);
        auto stamp = DateFormatter::fixedFormat("yyyyMMddHHmmss", TimeZone::gmt());
        EXPECT_EQ(stamp.stringFromDate(kJanuary), "20260115120000") << identifier;
        EXPECT_EQ(stamp.dateFromString("20260115120000"), kJanuary) << identifier;
        // No zone is given, so the day starts at midnight in the device's zone: 05:00 UTC, five
        // hours after the GMT midnight 1768435200.
        auto day = DateFormatter::fixedFormat("yyyy-MM-dd");
        EXPECT_EQ(day.dateFromString("2026-01-15"), Date(1768453200)) << identifier;
    }
    // A formatter in the current locale writes the same pattern in that locale's calendar and digits,
    // which is why machine texts never use one.
    Locale::setCurrentForTesting("th_TH");
    DateFormatter local;
    local.setDateFormat("yyyy");
    // The Buddhist calendar runs 543 years ahead: 2026 + 543 = 2569.
    EXPECT_EQ(local.stringFromDate(kJanuary), "2569");
}

TEST(DateFormatter, PatternCases)
{
    TestEnvironment env;
    struct Case {
        const char* pattern;
        Date date;
        const char* text;
    };
    // Digits in a pattern are literal text, so "yyyyMMdd000000" writes zeros although the local
    // time is 07:00. The January rows are five hours behind UTC and the July rows four.
    const Case cases[] = {
        { "yyyy-MM-dd HH:mm:ss", kJanuary, "2026-01-15 07:00:00" },
        { "yyyyMMdd000000", kJanuary, "20260115000000" },
        { "HHmmss", kJuly, "080000" },
        { "h:mm a", kJuly, "8:00 AM" },
        { "EEE", kJanuary, "Thu" },
        { "EEEE d MMMM", kJuly, "Wednesday 15 July" },
        { "zzz", kJanuary, "EST" },
        { "zzz", kJuly, "EDT" },
        { "Z", kJuly, "-0400" },
        { "mm", Date(1768478400 + 5 * 60), "05" },
        { "yyyy-MM-dd'T'HH:mm:ss.SSSZZZZZ", Date(1768478400.25), "2026-01-15T07:00:00.250-05:00" },
    };
    for (const auto& c : cases) {
        auto formatter = DateFormatter::fixedFormat(c.pattern, eastern());
        EXPECT_EQ(formatter.stringFromDate(c.date), c.text) << c.pattern;
    }
}

TEST(DateFormatter, ParsingNeedsTheWholeTextInRange)
{
    TestEnvironment env;
    auto day = DateFormatter::fixedFormat("yyyy-MM-dd", TimeZone::gmt());
    EXPECT_EQ(day.dateFromString("2026-01-15"), Date(1768435200));
    // The texts fail for different reasons: nothing to read, a day or month out of range, a
    // leftover character after a valid date, and the wrong shape altogether.
    for (const char* bad : { "", "2026-02-30", "2026-13-01", "2026-01-15x", "15.01.2026", "yesterday" })
        EXPECT_EQ(day.dateFromString(bad), std::nullopt) << bad;

    auto time = DateFormatter::fixedFormat("HH:mm", TimeZone::gmt());
    // Only the time is in the pattern, so the date stays at 1 January 1970 and the result is 33300
    // seconds.
    EXPECT_EQ(time.dateFromString("09:15"), Date(9 * 3600 + 15 * 60));

    auto shortYear = DateFormatter::fixedFormat("dd/MM/yy", TimeZone::gmt());
    // The two years on either side of the cut: 49 lands in 2049 and 50 in 1950.
    EXPECT_EQ(shortYear.dateFromString("01/01/49"), Date(2493072000));
    EXPECT_EQ(shortYear.dateFromString("01/01/50"), Date(-631152000));

    auto offset = DateFormatter::fixedFormat("yyyy-MM-dd'T'HH:mm:ssZZZZZ", TimeZone::gmt());
    // The offset in the text overrides the formatter's GMT zone: 08:00 at -04:00 is 12:00 UTC.
    EXPECT_EQ(offset.dateFromString("2026-07-15T08:00:00-04:00"), kJuly);
}

TEST(DateFormatter, StylesInTheCurrentOrAFixedLocale)
{
    TestEnvironment env;
    struct Case {
        const char* locale;
        DateFormatterStyle dateStyle;
        DateFormatterStyle timeStyle;
        const char* text;
    };
    const Case cases[] = {
        { "en_US", DateFormatterStyle::Short, DateFormatterStyle::None, "1/15/26" },
        { "en_US", DateFormatterStyle::None, DateFormatterStyle::Short, "7:00 AM" },
        { "en_US", DateFormatterStyle::Medium, DateFormatterStyle::None, "Jan 15, 2026" },
        { "en_US", DateFormatterStyle::Full, DateFormatterStyle::None, "Thursday, January 15, 2026" },
        { "en_US", DateFormatterStyle::Short, DateFormatterStyle::Short, "1/15/26, 7:00 AM" },
        { "de_DE", DateFormatterStyle::Short, DateFormatterStyle::Short, "15.01.26, 07:00" },
        { "fr_FR", DateFormatterStyle::Full, DateFormatterStyle::None, "jeudi 15 janvier 2026" },
        { "en_US", DateFormatterStyle::None, DateFormatterStyle::None, "" },
    };
    // Each case runs twice, with the locale set on the formatter and then as the current locale
    // picked up by the constructor; both must give the same text.
    for (const auto& c : cases) {
        DateFormatter fixedLocale;
        fixedLocale.setLocale(Locale(c.locale));
        fixedLocale.setDateStyle(c.dateStyle);
        fixedLocale.setTimeStyle(c.timeStyle);
        EXPECT_EQ(fixedLocale.stringFromDate(kJanuary), c.text) << c.locale;

        Locale::setCurrentForTesting(c.locale);
        DateFormatter current;
        current.setDateStyle(c.dateStyle);
        current.setTimeStyle(c.timeStyle);
        EXPECT_EQ(current.stringFromDate(kJanuary), c.text) << c.locale;
        // The round trip compares texts, not dates, because a style drops part of the instant:
        // "1/15/26" reads back as midnight. The row without styles has no text to parse.
        if (*c.text) {
            auto parsed = current.dateFromString(c.text);
            ASSERT_TRUE(parsed) << c.locale << " " << c.text;
            EXPECT_EQ(current.stringFromDate(*parsed), c.text) << c.locale;
        }
    }

    DateFormatter formatter;
    formatter.setLocale(Locale("en_US"));
    formatter.setTimeStyle(DateFormatterStyle::Short);
    EXPECT_EQ(formatter.dateFormat(), "h:mm a");
    formatter.setDateFormat("HH");
    // Setting a pattern has to reset the style, or dateStyle and timeStyle would report something
    // no longer in use.
    EXPECT_EQ(formatter.timeStyle(), DateFormatterStyle::None);
    EXPECT_EQ(formatter.stringFromDate(kJanuary), "07");
    formatter.setTimeZone(*TimeZone::named("Asia/Kolkata"));
    // India is 5:30 ahead, so 12:00 UTC is 17:30 there and the hour alone is 17.
    EXPECT_EQ(formatter.stringFromDate(kJanuary), "17");
}

TEST(DateFormatter, FormatFromTemplate)
{
    // The locale is passed in, so this test needs no prepared environment. French adds a quoted
    // literal 'h' to the hour, and "j" asks for the hour in the locale's own style, which in en_US
    // brings the AM/PM mark with it.
    EXPECT_EQ(DateFormatter::dateFormatFromTemplate("HH", Locale("en_US")), "HH");
    EXPECT_EQ(DateFormatter::dateFormatFromTemplate("HH", Locale("fr_FR")), "HH 'h'");
    EXPECT_EQ(DateFormatter::dateFormatFromTemplate("MMMd", Locale("en_US")), "MMM d");
    EXPECT_EQ(DateFormatter::dateFormatFromTemplate("jmm", Locale("en_US")), "h:mm a");
}

// Formatters made separately with the same settings share the work of building ICU's formatter;
// any setting that changes the text must keep them apart.
TEST(DateFormatter, SeparateFormattersAnswerByTheirOwnSettings)
{
    TestEnvironment env;
    struct Case {
        const char* pattern;
        const char* locale;
        TimeZone zone;
        const char* text;
    };
    // The first three rows differ only in zone and the two weekday rows only in locale, so a key
    // that missed either would give a wrong text. The last row repeats the first after the others
    // have run.
    const Case cases[] = {
        { "HH zzz", "en_US", eastern(), "07 EST" },
        { "HH zzz", "en_US", TimeZone::gmt(), "12 GMT" },
        { "HH zzz", "en_US", *TimeZone::forSecondsFromGMT(3 * 3600), "15 GMT+3" },
        { "EEEE", "en_US", eastern(), "Thursday" },
        { "EEEE", "de_DE", eastern(), "Donnerstag" },
        { "HH zzz", "en_US", eastern(), "07 EST" },
    };
    // The second round asks for settings that the first has already built.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            DateFormatter formatter;
            formatter.setLocale(Locale(c.locale));
            formatter.setTimeZone(c.zone);
            formatter.setDateFormat(c.pattern);
            EXPECT_EQ(formatter.stringFromDate(kJanuary), c.text) << c.pattern << " " << c.locale;
        }
    }
    // A formatter changed after use answers by its new settings; one made with the old ones does not.
    auto changed = DateFormatter::fixedFormat("HH", TimeZone::gmt());
    // This use comes before the change on purpose: it builds the GMT format, so a setter that
    // forgot to invalidate would still answer "12" below.
    EXPECT_EQ(changed.stringFromDate(kJanuary), "12");
    changed.setTimeZone(eastern());
    EXPECT_EQ(changed.stringFromDate(kJanuary), "07");
    // Shows that the change of zone did not reach the format shared under the old settings.
    EXPECT_EQ(DateFormatter::fixedFormat("HH", TimeZone::gmt()).stringFromDate(kJanuary), "12");
}

TEST(DateFormatter, CopiesAreIndependent)
{
    TestEnvironment env;
    auto original = DateFormatter::fixedFormat("HH", TimeZone::gmt());
    EXPECT_EQ(original.stringFromDate(kJanuary), "12");
    // Copied after use, when the original already has a built format, so the copy must not stay
    // tied to it once its zone changes.
    DateFormatter copy = original;
    copy.setTimeZone(eastern());
    EXPECT_EQ(copy.stringFromDate(kJanuary), "07");
    EXPECT_EQ(original.stringFromDate(kJanuary), "12");
    // Assignment has to replace the format already in use along with the settings; otherwise the
    // original would still answer "12".
    original = copy;
    EXPECT_EQ(original.stringFromDate(kJanuary), "07");
}

} // namespace
