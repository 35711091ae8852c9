/*
 * Turns positions in a written list into present dates of the place's own calendar.
 * datedForPresentLocalDays hands each dictionary root to redateRoot, which needs a known zone and
 * builds one LocalDays from it, so the lists of a root share one calendar and one present hour. An
 * entry's place in its list, not its written date, decides its day. localTime makes seconds from a
 * day offset and a wall time, and sunTimes needs the local noon that localTime gives. No state
 * outlives a call.
 */
#include "tools/sampleservice/SampleDocumentsLocalDays.h"

#include "platform/intl/Calendar.h"

#include <cmath>
#include <numbers>
#include <string>

using platform::Value;

namespace SampleDocumentsLocalDays {

namespace {

    constexpr double kRadiansPerDegree = std::numbers::pi / 180;
    // Julian days begin at noon, so the Unix epoch, a midnight, ends in .5, while J2000 is a noon
    // and a whole number.
    constexpr double kUnixEpochJulianDay = 2440587.5;
    constexpr double kJ2000JulianDay = 2451545.0;

    double sinDegrees(double degrees) { return std::sin(degrees * kRadiansPerDegree); }

    // The place's calendar at one moment: its local date and hour, and wall times of nearby days.
    class LocalDays {
    public:
        // m_hour is computed from m_calendar, so the calendar has to stay declared before it:
        // members are initialised in the order of their declaration.
        LocalDays(platform::TimeZone zone, platform::TimeInterval now)
            : m_calendar(std::move(zone))
            , m_now(now)
            , m_hour(m_calendar.components(platform::Date::fromTimeIntervalSince1970(now)).hour.value_or(0))
        {
        }

        int hour() const { return m_hour; }

        std::optional<platform::TimeInterval> at(int days, int hour, int minute = 0) const
        {
            return localTime(m_calendar, m_now, days, hour, minute);
        }

        // The civil date of the local day `days` after today.
        std::optional<platform::DateComponents> date(int days) const
        {
            // Noon lies well away from the night hours in which clocks usually change, so the date
            // read back is that of the wanted day.
            auto noon = at(days, 12);
            if (!noon)
                return std::nullopt;
            return m_calendar.components(platform::Date::fromTimeIntervalSince1970(*noon));
        }

    private:
        platform::Calendar m_calendar;
        platform::TimeInterval m_now;
        int m_hour;
    };

    // Adds the key when the element lacks it, and leaves the written date alone when no new one
    // could be computed.
    void setDate(Value& element, const char* key, std::optional<platform::TimeInterval> date)
    {
        if (date && element.isDictionary())
            element.set(Value(key), Value(static_cast<int64_t>(std::llround(*date))));
    }

    void redateDailyForecasts(Value& forecasts, const LocalDays& days)
    {
        auto* elements = forecasts.mutableArray();
        if (!elements)
            return;
        // The first element is today even before 07:00, so at 03:00 its date is still four hours
        // ahead.
        for (size_t index = 0; index < elements->size(); ++index)
            setDate((*elements)[index], "validDate", days.at(static_cast<int>(index), kDayStarts));
        // Once the first day's day part is over, only its night is sent.
        if (!elements->empty() && days.hour() >= kDayPartEnds && (*elements)[0].isDictionary())
            (*elements)[0].remove(Value("day"));
    }

    bool isNightNarrative(const Value& narrative)
    {
        // A missing label counts as a day part.
        std::string label = narrative["dayPart"].stringValue().value_or("");
        return label == "Tonight" || label.starts_with("Night");
    }

    void redateNarratives(Value& narratives, const LocalDays& days)
    {
        const Value::Array* written = narratives.array();
        if (!written || written->empty())
            return;
        // The list starts with the part under way: before the morning that is the night begun the
        // evening before; once the day part is over (when the daily forecasts drop it too), tonight.
        int hour = days.hour();
        bool nightUnderWay = hour < kDayStarts || hour >= kDayPartEnds;
        // At 03:00 firstDay is -1 and firstPart 1: the parts run 1, 2, 3, which gives last
        // evening's night, then today, then tonight. At 10:00 they start with part 0, today; at
        // 16:00 with part 1 of day 0, tonight.
        int firstDay = hour < kDayStarts ? -1 : 0;
        int firstPart = nightUnderWay ? 1 : 0;
        // The written list alternates day and night; it is read from the first entry whose kind is
        // that of the part under way, so each entry keeps its own kind of text.
        size_t skipped = isNightNarrative(written->front()) != nightUnderWay ? 1 : 0;
        Value::Array served;
        // When the first entry is skipped the served list is one shorter, so a single entry of the
        // wrong kind leaves it empty.
        for (size_t index = skipped; index < written->size(); ++index) {
            int part = static_cast<int>(index - skipped) + firstPart;
            bool night = part % 2;
            int day = firstDay + part / 2;
            Value narrative = (*written)[index];
            setDate(narrative, "validDate", days.at(day, night ? kNightStarts : kDayStarts));
            auto date = days.date(day);
            std::string label = dayPartName(day, night, date ? date->weekday.value_or(1) : 1);
            if (narrative.isDictionary())
                narrative.set(Value("dayPart"), Value(label));
            served.push_back(std::move(narrative));
        }
        // `written` points into `narratives`, so the new list is built apart and put in place only
        // after the last read.
        narratives = Value(std::move(served));
    }

    void redateSunTimes(Value& sunTimesList, const LocalDays& days, double latitude, double longitude)
    {
        const Value::Array* written = sunTimesList.array();
        if (!written)
            return;
        Value::Array served;
        for (size_t index = 0; index < written->size(); ++index) {
            // The index counts days even when a record is left out, so the records after a gap
            // keep their own days.
            auto noon = days.at(static_cast<int>(index), 12);
            auto times = noon ? sunTimes(*noon, latitude, longitude) : std::nullopt;
            // A day without a sunrise or a sunset (far north or south) has no record.
            if (!times)
                continue;
            Value entry = (*written)[index];
            setDate(entry, "rise", times->sunrise);
            setDate(entry, "set", times->sunset);
            served.push_back(std::move(entry));
        }
        sunTimesList = Value(std::move(served));
    }

    void redateRoot(Value& root, platform::TimeInterval now)
    {
        const Value& location = root["Location"];
        auto zoneName = location["zoneInfo"].stringValue();
        auto zone = zoneName ? platform::TimeZone::named(*zoneName) : std::nullopt;
        if (!zone)
            return;
        LocalDays days(*zone, now);
        auto place = placeLocation(location);

        // Works on a copy of the part and sets it back; a key the root lacks is not created.
        auto redate = [&](const char* key, auto&& change) {
            if (!root.contains(key))
                return;
            Value part = root[key];
            change(part);
            root.set(Value(key), std::move(part));
        };
        redate("DailyForecasts", [&](Value& part) { redateDailyForecasts(part, days); });
        redate("NarrativeForecasts", [&](Value& part) { redateNarratives(part, days); });
        // The forecasts need only the zone, but the sun needs the coordinate too; without a valid
        // one the written sun times stay.
        if (place)
            redate("SunRiseSet", [&](Value& part) { redateSunTimes(part, days, place->latitude, place->longitude); });
    }

} // namespace

std::optional<platform::TimeInterval> localTime(
    const platform::Calendar& calendar, platform::TimeInterval now, int days, int hour, int minute)
{
    auto today = calendar.components(platform::Date::fromTimeIntervalSince1970(now));
    platform::DateComponents wanted;
    wanted.year = today.year;
    wanted.month = today.month;
    // Counting in calendar days instead of 86400-second steps keeps the wall time over days of 23
    // or 25 hours. One day after 31 January is asked for as day 32, which the calendar reads as 1
    // February.
    wanted.day = today.day.value_or(1) + days;
    wanted.hour = hour;
    wanted.minute = minute;
    auto date = calendar.dateFromComponents(wanted);
    if (!date)
        return std::nullopt;
    return date->timeIntervalSince1970();
}

std::optional<PlaceLocation> placeLocation(const Value& location)
{
    auto zoneName = location["zoneInfo"].stringValue();
    auto zone = zoneName ? platform::TimeZone::named(*zoneName) : std::nullopt;
    auto latitude = location["lat"].doubleValue();
    auto longitude = location["lng"].doubleValue();
    // The comparisons are negated so that a NaN coordinate is refused as well.
    if (!zone || !latitude || !longitude || !(std::abs(*latitude) <= 90) || !(std::abs(*longitude) <= 180))
        return std::nullopt;
    return PlaceLocation { *zone, *latitude, *longitude };
}

std::string dayPartName(int days, bool night, int weekday)
{
    static const char* const names[] = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
    if (days < 0)
        return "Overnight";
    if (days == 0)
        return night ? "Tonight" : "Today";
    // Weekday 1 gives index 0, Sunday, and 7 gives 13 % 7 = 6, Saturday.
    std::string name = names[(weekday + 6) % 7];
    return night ? name + " Night" : name;
}

std::optional<SunTimes> sunTimes(platform::TimeInterval localNoon, double latitude, double longitude)
{
    // The J2000 day whose mean solar noon at the place's longitude lies nearest the local noon.
    double dayNumber = std::round(localNoon / 86400 + kUnixEpochJulianDay - kJ2000JulianDay + longitude / 360);
    // Solar noon comes later to the west: at longitude -90 this adds 0.25 day, which is 18:00 UTC.
    double meanSolarNoon = dayNumber - longitude / 360;
    double meanAnomaly = std::fmod(357.5291 + 0.98560028 * meanSolarNoon, 360);
    double center = 1.9148 * sinDegrees(meanAnomaly) + 0.0200 * sinDegrees(2 * meanAnomaly)
        + 0.0003 * sinDegrees(3 * meanAnomaly);
    double eclipticLongitude = std::fmod(meanAnomaly + center + 180 + 102.9372, 360);
    double transit = kJ2000JulianDay + meanSolarNoon + 0.0053 * sinDegrees(meanAnomaly)
        - 0.0069 * sinDegrees(2 * eclipticLongitude);
    // The declination follows from the sun's ecliptic longitude and the tilt of the earth's axis,
    // 23.4397 degrees.
    double sinDeclination = sinDegrees(eclipticLongitude) * sinDegrees(23.4397);
    double cosDeclination = std::cos(std::asin(sinDeclination));
    // The sun's upper edge at the horizon, with the air's refraction.
    double cosHourAngle = (sinDegrees(-0.833) - sinDegrees(latitude) * sinDeclination)
        / (std::cos(latitude * kRadiansPerDegree) * cosDeclination);
    // Above 1 the sun stays below the horizon all day, below -1 it stays above; acos has no answer
    // for either. NaN fails the test too.
    if (!(cosHourAngle >= -1 && cosHourAngle <= 1))
        return std::nullopt;
    double hourAngle = std::acos(cosHourAngle) / kRadiansPerDegree;
    auto secondsSince1970 = [](double julianDay) { return (julianDay - kUnixEpochJulianDay) * 86400; };
    // An hour angle of 90 degrees is a quarter of a day, so sunrise and sunset lie six hours
    // either side of the transit.
    return SunTimes { secondsSince1970(transit - hourAngle / 360), secondsSince1970(transit + hourAngle / 360) };
}

Value datedForPresentLocalDays(Value dated, platform::TimeInterval now)
{
    if (auto* roots = dated.mutableArray()) {
        for (auto& root : *roots) {
            if (root.isDictionary())
                redateRoot(root, now);
        }
    }
    return dated;
}

} // namespace SampleDocumentsLocalDays
