/*
 * Pairs an ICU zone with a name and answers its offset, daylight saving and abbreviation for a
 * given moment. Lookups by abbreviation, the host's zone, the test zone and GMT go through named,
 * so its rule for EST reaches them too; fixed offsets build their own ICU zone instead. The
 * device's zone sits in a process-wide fact that tests can replace.
 */
#include "platform/intl/TimeZone.h"

#include "platform/intl/ICUString.h"

#include "platform/base/Format.h"
#include "platform/intl/SettableFact.h"

#include <cstdlib>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>

namespace platform {

namespace {

    constexpr int kMaximumOffset = 18 * 3600;

    // ICU counts dates in milliseconds since 1970, not seconds.
    UDate icuDate(Date date) { return date.timeIntervalSince1970() * 1000.0; }

    // The platform's abbreviations of the zones this system meets. Summer and winter abbreviations
    // name the same zone, with its daylight saving.
    struct Abbreviation {
        const char* abbreviation;
        const char* zoneName;
    };
    constexpr Abbreviation kAbbreviations[] = {
        { "EST", "America/New_York" },
        { "EDT", "America/New_York" },
        { "CST", "America/Chicago" },
        { "CDT", "America/Chicago" },
        { "MST", "America/Denver" },
        { "MDT", "America/Denver" },
        { "PST", "America/Los_Angeles" },
        { "PDT", "America/Los_Angeles" },
        { "AKST", "America/Anchorage" },
        { "AKDT", "America/Anchorage" },
        { "HST", "Pacific/Honolulu" },
        { "GMT", "GMT" },
        { "UTC", "UTC" },
    };

    TimeZone systemTimeZone()
    {
        std::unique_ptr<icu::TimeZone> detected(icu::TimeZone::detectHostTimeZone());
        // The id stays empty when detection fails; named refuses an empty name, and the answer
        // falls back to GMT.
        icu::UnicodeString id;
        if (detected)
            detected->getID(id);
        if (auto zone = TimeZone::named(utf8FromICU(id)))
            return *zone;
        return TimeZone::gmt();
    }

    SettableFact<TimeZone>& deviceZone()
    {
        static auto* fact
            = new SettableFact<TimeZone>(systemTimeZone, [] { return *TimeZone::named(TimeZone::kTestName); });
        return *fact;
    }

    // Made at start-up so its reset hook exists before the first test resets it.
    [[maybe_unused]] const bool s_isDeviceZoneRegistered = (deviceZone(), true);

} // namespace

TimeZone::TimeZone(std::string name, std::shared_ptr<const icu::TimeZone> zone)
    : m_name(std::move(name))
    , m_zone(std::move(zone))
{
}

std::optional<TimeZone> TimeZone::named(std::string_view name)
{
    // Must come before the lookup, since ICU's own EST is a fixed zone without daylight saving.
    // The result is named America/New_York.
    if (name == "EST")
        return named("America/New_York");
    if (name.empty())
        return std::nullopt;
    auto id = icuString(name);
    std::shared_ptr<const icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    icu::UnicodeString resolved;
    // ICU answers an unknown name with its unknown zone rather than null, so the id has to be
    // compared.
    if (!zone || zone->getID(resolved) == UNICODE_STRING_SIMPLE(UCAL_UNKNOWN_ZONE_ID))
        return std::nullopt;
    return TimeZone(std::string(name), std::move(zone));
}

std::optional<TimeZone> TimeZone::withAbbreviation(std::string_view abbreviation)
{
    for (const auto& entry : kAbbreviations) {
        if (abbreviation == entry.abbreviation)
            return named(entry.zoneName);
    }
    return std::nullopt;
}

std::optional<TimeZone> TimeZone::forSecondsFromGMT(int seconds)
{
    // Checked before the arithmetic: within 64800 seconds either way, neither abs nor the
    // conversion to milliseconds can overflow.
    if (seconds < -kMaximumOffset || seconds > kMaximumOffset)
        return std::nullopt;
    int magnitude = std::abs(seconds);
    // 19800 gives 5 hours and 1800 / 60 = 30 minutes, so GMT+0530. Seconds short of a whole minute
    // are left out of the name but stay in the offset.
    auto name = format("GMT%c%02d%02d", seconds < 0 ? '-' : '+', magnitude / 3600, magnitude % 3600 / 60);
    auto id = icuString(name);
    return TimeZone(name, std::make_shared<icu::SimpleTimeZone>(seconds * 1000, id));
}

TimeZone TimeZone::gmt() { return *named("GMT"); }

TimeZone TimeZone::device() { return deviceZone().get(); }

void TimeZone::setDeviceForTesting(const TimeZone& zone) { deviceZone().set(zone); }

int TimeZone::secondsFromGMT(Date date) const
{
    int32_t rawOffset = 0;
    int32_t daylightOffset = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false says that the date is UTC, not local wall time. Both offsets come back in
    // milliseconds: New York in July gives -18000000 + 3600000, so -14400 seconds.
    m_zone->getOffset(icuDate(date), false, rawOffset, daylightOffset, status);
    if (U_FAILURE(status))
        return 0;
    return (rawOffset + daylightOffset) / 1000;
}

bool TimeZone::isDaylightSavingTime(Date date) const
{
    int32_t rawOffset = 0;
    int32_t daylightOffset = 0;
    UErrorCode status = U_ZERO_ERROR;
    m_zone->getOffset(icuDate(date), false, rawOffset, daylightOffset, status);
    return U_SUCCESS(status) && daylightOffset != 0;
}

std::string TimeZone::abbreviation(Date date) const
{
    icu::UnicodeString text;
    // The locale is fixed so the text does not follow the device's language.
    m_zone->getDisplayName(isDaylightSavingTime(date), icu::TimeZone::SHORT, icu::Locale("en_US"), text);
    return utf8FromICU(text);
}

// The same offset is not enough: gmt() and forSecondsFromGMT(0), which is named GMT+0000, differ
// by name.
bool TimeZone::operator==(const TimeZone& other) const { return m_name == other.m_name && *m_zone == *other.m_zone; }

std::string formatDescription(const TimeZone& zone) { return zone.name(); }

} // namespace platform
