/*
 * Formats and parses dates through ICU, from a pattern, locale, zone and calendar choice. Setters
 * only record a setting and invalidate the formatter's own cache; the ICU object is obtained at
 * the next use. makeFormat then looks in a process-wide table, so formatters with equal settings
 * share one ICU object. useFormat holds that object's lock while a callback formats or parses with
 * it.
 */
#include "platform/intl/DateFormatter.h"

#include "platform/intl/ICUString.h"

#include <map>
#include <mutex>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace platform {

namespace {

    // 1950-01-01 00:00:00 UTC in milliseconds: two-digit years are read into the hundred years after it.
    constexpr UDate kTwoDigitYearStart = -631152000000.0;

    // None falls out of the switch to kNone, which tells ICU to leave that half, date or time, out
    // of the pattern.
    icu::DateFormat::EStyle icuStyle(DateFormatterStyle style)
    {
        switch (style) {
        case DateFormatterStyle::Short:
            return icu::DateFormat::kShort;
        case DateFormatterStyle::Medium:
            return icu::DateFormat::kMedium;
        case DateFormatterStyle::Long:
            return icu::DateFormat::kLong;
        case DateFormatterStyle::Full:
            return icu::DateFormat::kFull;
        case DateFormatterStyle::None:
            break;
        }
        return icu::DateFormat::kNone;
    }

    // Current locale data puts narrow and thin no-break spaces into time styles ("9:15 AM" with U+202F);
    // the platform wrote a plain space there, which is also what people type back.
    icu::UnicodeString withPlainSpaces(icu::UnicodeString pattern)
    {
        pattern.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x202F)), icu::UnicodeString(u' '));
        pattern.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x2009)), icu::UnicodeString(u' '));
        return pattern;
    }

    // Lets ICU build a format for the styles and reads its pattern back. Only SimpleDateFormat has
    // a pattern to give; the cast also yields null when ICU returned no format, so both cases end
    // in nullopt.
    std::optional<icu::UnicodeString> stylePattern(
        DateFormatterStyle dateStyle, DateFormatterStyle timeStyle, const Locale& locale)
    {
        std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
            icuStyle(dateStyle), icuStyle(timeStyle), icu::Locale(locale.identifier().c_str())));
        auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
        if (!simple)
            return std::nullopt;
        icu::UnicodeString pattern;
        simple->toPattern(pattern);
        return withPlainSpaces(pattern);
    }

} // namespace

DateFormatter::DateFormatter()
    : m_locale(Locale::current())
    , m_timeZone(TimeZone::device())
{
}

DateFormatter::DateFormatter(const DateFormatter&) = default;
DateFormatter& DateFormatter::operator=(const DateFormatter&) = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;
DateFormatter::~DateFormatter() = default;

DateFormatter DateFormatter::fixedFormat(std::string pattern, TimeZone zone)
{
    // The fields are set directly, without the setters, because a new formatter has nothing cached
    // to invalidate.
    DateFormatter formatter;
    formatter.m_locale = Locale::posix();
    formatter.m_timeZone = std::move(zone);
    formatter.m_dateFormat = std::move(pattern);
    formatter.m_isGregorian = true;
    return formatter;
}

// An explicit pattern wins. Otherwise the pattern is worked out from the styles at each call, so
// it follows a later change of locale. Empty when nothing is set or ICU gives no pattern.
std::string DateFormatter::dateFormat() const
{
    if (!m_dateFormat.empty() || (m_dateStyle == DateFormatterStyle::None && m_timeStyle == DateFormatterStyle::None))
        return m_dateFormat;
    auto pattern = stylePattern(m_dateStyle, m_timeStyle, m_locale);
    return pattern ? utf8FromICU(*pattern) : std::string();
}

void DateFormatter::setDateFormat(std::string pattern)
{
    m_dateFormat = std::move(pattern);
    m_dateStyle = DateFormatterStyle::None;
    m_timeStyle = DateFormatterStyle::None;
    // Without this the formatter would go on using the ICU object made for its former settings;
    // every setter that affects the text ends the same way.
    m_cache.invalidate();
}

void DateFormatter::setDateStyle(DateFormatterStyle style)
{
    m_dateStyle = style;
    // Only the pattern is dropped, not the time style, so a date style and a time style can be set
    // one after the other and combine.
    m_dateFormat.clear();
    m_cache.invalidate();
}

void DateFormatter::setTimeStyle(DateFormatterStyle style)
{
    m_timeStyle = style;
    m_dateFormat.clear();
    m_cache.invalidate();
}

void DateFormatter::setLocale(Locale locale)
{
    m_locale = std::move(locale);
    m_cache.invalidate();
}

void DateFormatter::setTimeZone(TimeZone zone)
{
    m_timeZone = std::move(zone);
    m_cache.invalidate();
}

void DateFormatter::setGregorian(bool isGregorian)
{
    m_isGregorian = isGregorian;
    m_cache.invalidate();
}

namespace {

    // An ICU format changes its own calendar while it formats or parses, so the object travels
    // with the lock that must be held to use it.
    struct BuiltFormat {
        std::mutex lock;
        std::unique_ptr<icu::SimpleDateFormat> format;
    };

} // namespace

struct DateFormatter::SharedFormat {
    std::shared_ptr<BuiltFormat> built;
};

// Null when there is no pattern or ICU rejects the settings; useFormat passes that on to its
// callback.
std::unique_ptr<DateFormatter::SharedFormat> DateFormatter::makeFormat() const
{
    auto pattern = dateFormat();
    if (pattern.empty())
        return nullptr;
    // Screens make a formatter for a row or a label and drop it; building ICU's from the locale
    // data costs far more than the formatting, so formatters with the same settings share one.
    icu::UnicodeString zoneIdentifier;
    m_timeZone.icuTimeZone().getID(zoneIdentifier);
    // Every setting that can change the text must be part of this key, or two different formatters
    // would share one ICU object. The raw offset is in milliseconds without daylight saving, so
    // five hours behind GMT adds -18000000, and it separates zones that have the same ID but
    // different offsets.
    std::string key = pattern + '\n' + m_locale.identifier() + '\n' + utf8FromICU(zoneIdentifier) + '\n'
        + std::to_string(m_timeZone.icuTimeZone().getRawOffset()) + (m_isGregorian ? "\ng" : "");
    static std::mutex builtLock;
    // Never deleted, so the table outlives static destruction and can still be used while the
    // program exits.
    static auto* builtFormats = new std::map<std::string, std::shared_ptr<BuiltFormat>>;
    constexpr size_t kBuiltLimit = 64;
    {
        // The lock covers the lookup alone, so a slow build does not hold up other formatters. Two
        // threads may therefore build the same format at once; try_emplace below keeps the first
        // and hands it to both.
        std::lock_guard lock(builtLock);
        if (auto found = builtFormats->find(key); found != builtFormats->end())
            return std::make_unique<SharedFormat>(SharedFormat { found->second });
    }
    icu::Locale locale(m_locale.identifier().c_str());
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(icuString(pattern), locale, status);
    if (U_FAILURE(status))
        return nullptr;
    if (m_isGregorian) {
        auto calendar = std::make_unique<icu::GregorianCalendar>(m_timeZone.icuTimeZone(), locale, status);
        if (U_FAILURE(status))
            return nullptr;
        // The format takes ownership here. The calls below change the calendar the format holds,
        // so they must come after this one: a calendar adopted later would bring back its own
        // lenient setting.
        format->adoptCalendar(calendar.release());
    }
    format->setTimeZone(m_timeZone.icuTimeZone());
    // With this start, year 50 is read as 1950 and year 49 as 2049.
    format->set2DigitYearStart(kTwoDigitYearStart, status);
    // Makes 30 February an error, where a lenient calendar would roll it over into March.
    format->setLenient(false);
    auto built = std::make_shared<BuiltFormat>();
    built->format = std::move(format);
    std::lock_guard lock(builtLock);
    // Nothing is evicted. Once the table holds 64 formats, a new one serves only the formatter
    // that built it.
    if (builtFormats->size() < kBuiltLimit)
        built = builtFormats->try_emplace(std::move(key), built).first->second;
    return std::make_unique<SharedFormat>(SharedFormat { std::move(built) });
}

// Formatters that share an ICU object take turns here, while those with different ones do not wait
// for each other. The callback must not use the same formatter again, because the mutex is not
// recursive.
template <typename Use> auto DateFormatter::useFormat(Use&& use) const
{
    return m_cache.use([this] { return makeFormat(); }, [&](SharedFormat* shared) {
        if (!shared)
            return use(nullptr);
        std::lock_guard lock(shared->built->lock);
        return use(shared->built->format.get());
    });
}

std::string DateFormatter::stringFromDate(Date date) const
{
    return useFormat([&](icu::SimpleDateFormat* format) -> std::string {
        if (!format)
            return {};
        icu::UnicodeString text;
        format->format(date.timeIntervalSince1970() * 1000.0, text);
        return utf8FromICU(text);
    });
}

std::optional<Date> DateFormatter::dateFromString(std::string_view text) const
{
    return useFormat([&](icu::SimpleDateFormat* format) -> std::optional<Date> {
        if (!format || text.empty())
            return std::nullopt;
        auto source = icuString(text);
        icu::ParsePosition position(0);
        UDate parsed = format->parse(source, position);
        // A failed parse returns a time that looks valid, so the position decides. The error index
        // is -1 on success, and the index must reach the end: "2026-01-15x" stops at 10 of 11.
        if (position.getErrorIndex() >= 0 || position.getIndex() != source.length())
            return std::nullopt;
        return Date(parsed / 1000.0);
    });
}

std::string DateFormatter::dateFormatFromTemplate(std::string_view fields, const Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale(locale.identifier().c_str()), status));
    if (U_FAILURE(status))
        return {};
    auto pattern = generator->getBestPattern(icuString(fields), status);
    if (U_FAILURE(status))
        return {};
    // ICU's generated patterns carry the same special spaces as its styles, so they get the same
    // replacement.
    return utf8FromICU(withPlainSpaces(pattern));
}

} // namespace platform
