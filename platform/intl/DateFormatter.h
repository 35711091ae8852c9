#pragma once

#include "platform/intl/ICUFormatCache.h"
#include "platform/intl/Locale.h"
#include "platform/intl/TimeZone.h"
#include "platform/values/Date.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class SimpleDateFormat;
U_NAMESPACE_END

namespace platform {

enum class DateFormatterStyle { None, Short, Medium, Long, Full };

// Writes dates as text and reads them back, with an ICU date pattern ("yyyy-MM-dd HH:mm") or with
// the locale's date and time styles. A new formatter works in the current locale, with that
// locale's calendar, in the device's time zone. Texts that machines read and write (file names,
// stamps in requests, dates in documents) use `fixedFormat`, which works in the POSIX locale with
// the Gregorian calendar, so the user's language, calendar and 12/24-hour setting never change them.
//
// A formatter may be used from several threads.
class DateFormatter {
public:
    DateFormatter();
    DateFormatter(const DateFormatter&);
    DateFormatter& operator=(const DateFormatter&);
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;
    ~DateFormatter();

    static DateFormatter fixedFormat(std::string pattern, TimeZone = TimeZone::device());

    // The pattern in use; for a formatter set up by styles, the pattern the styles give.
    std::string dateFormat() const;
    // A pattern replaces the styles, and styles replace a pattern: the last one set counts.
    void setDateFormat(std::string);
    DateFormatterStyle dateStyle() const { return m_dateStyle; }
    DateFormatterStyle timeStyle() const { return m_timeStyle; }
    void setDateStyle(DateFormatterStyle);
    void setTimeStyle(DateFormatterStyle);

    const Locale& locale() const { return m_locale; }
    void setLocale(Locale);
    const TimeZone& timeZone() const { return m_timeZone; }
    void setTimeZone(TimeZone);
    bool isGregorian() const { return m_isGregorian; }
    // Uses the Gregorian calendar whatever the locale's calendar is.
    void setGregorian(bool);

    // An empty text when there is neither a pattern nor a style.
    std::string stringFromDate(Date) const;
    // The whole text must match the pattern, with every field in its range. Fields the pattern
    // lacks count from 1970-01-01 00:00:00 in the formatter's zone; two-digit years fall in the
    // hundred years from 1950.
    std::optional<Date> dateFromString(std::string_view) const;

    // The locale's pattern for a template of fields: "HH" gives "HH" in en_US, "MMMd" "MMM d".
    static std::string dateFormatFromTemplate(std::string_view, const Locale&);

private:
    // ICU's formatter for these settings, shared by every formatter with the same settings and
    // used under its own lock.
    struct SharedFormat;
    std::unique_ptr<SharedFormat> makeFormat() const;
    template <typename Use> auto useFormat(Use&&) const;

    Locale m_locale;
    TimeZone m_timeZone;
    std::string m_dateFormat;
    DateFormatterStyle m_dateStyle { DateFormatterStyle::None };
    DateFormatterStyle m_timeStyle { DateFormatterStyle::None };
    bool m_isGregorian { false };

    mutable ICUFormatCache<SharedFormat> m_cache;
};

} // namespace platform
