#pragma once

#include "platform/values/Date.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace platform {

// A time zone: a zone of the IANA database ("America/New_York"), GMT, or a fixed offset.
class TimeZone {
public:
    // Nothing for a name the database does not know. "EST" is US-Eastern time with its daylight
    // saving (America/New_York), never the fixed zone five hours behind GMT.
    static std::optional<TimeZone> named(std::string_view);
    // The zone the platform means by an abbreviation ("EST", "PDT", "GMT"); nothing for others.
    static std::optional<TimeZone> withAbbreviation(std::string_view);
    // A fixed offset east of GMT, named like "GMT+0530"; nothing beyond 18 hours either way.
    static std::optional<TimeZone> forSecondsFromGMT(int seconds);
    static TimeZone gmt();

    // The device's zone: the system's setting, America/New_York in tests; settable for tests
    // without touching the process's environment.
    static TimeZone device();
    static void setDeviceForTesting(const TimeZone&);
    static constexpr const char* kTestName = "America/New_York";

    const std::string& name() const { return m_name; }
    int secondsFromGMT(Date) const;
    bool isDaylightSavingTime(Date) const;
    // "EST", "EDT", "GMT+5:30", as the zone is written at that moment.
    std::string abbreviation(Date) const;

    bool operator==(const TimeZone&) const;

    // For the calendars and formatters of this library.
    const icu::TimeZone& icuTimeZone() const { return *m_zone; }

private:
    TimeZone(std::string name, std::shared_ptr<const icu::TimeZone>);

    std::string m_name;
    std::shared_ptr<const icu::TimeZone> m_zone;
};

std::string formatDescription(const TimeZone&);

} // namespace platform
