#pragma once

#include "platform/base/Clock.h"
#include "platform/intl/Calendar.h"

#include <optional>
#include <string>

// The weather a sample place can believably have on a local date: its normal highs and lows by
// the time of year, a sky for each day part drawn from the season, and the temperature at any
// moment between the days' highs and lows. Everything follows from the place and the date alone,
// so the same day always has the same weather.
class SampleClimate {
public:
    enum class Sky {
        Clear,
        MostlySunny,
        PartlyCloudy,
        MostlyCloudy,
        Cloudy,
        Showers,
        Rain,
        Thunder,
        SnowShowers,
        Snow
    };

    struct SkyLook {
        int dayIcon;
        int nightIcon;
        const char* dayText;
        const char* nightText;
        // The chance of precipitation such a sky comes with, percent.
        int chance;
        // 0 dry, 1 rain, 2 snow, 4 thunder: the service's precipitation types.
        int precipitationType;
    };
    static const SkyLook& look(Sky);

    struct Day {
        int high { 0 };
        // The low of the night that follows the day.
        int low { 0 };
        Sky daySky { Sky::Clear };
        Sky nightSky { Sky::Clear };
        int windDirection { 0 };
        int windSpeed { 0 };
        int humidity { 0 };
        // The snow the night brings, as the ten-day list words it; empty without snow.
        std::string nightSnow;
    };

    // The climate of the sample place nearest the coordinate (within a few degrees); nothing for a
    // place the samples do not know.
    static std::optional<SampleClimate> near(double latitude, double longitude);

    // The day `days` after today, for a place whose calendar is `calendar` at the moment `now`.
    Day day(const platform::Calendar&, platform::TimeInterval now, int days) const;
    // The temperature at `moment`: lowest near 06:00 local, highest near 15:00.
    int temperatureAt(const platform::Calendar&, platform::TimeInterval now, platform::TimeInterval moment) const;
    // The sky of the day part under way at `moment` (day 07:00 to 19:00).
    Sky skyAt(const platform::Calendar&, platform::TimeInterval now, platform::TimeInterval moment) const;
    // The whole days from today's local date to that of `moment`.
    static int daysFromToday(const platform::Calendar&, platform::TimeInterval now, platform::TimeInterval moment);

    // The normal high and low of a local date.
    int normalHigh(int month, int day) const;
    int normalLow(int month, int day) const;
    // Winter: nights that freeze and the chance of snow.
    bool isWinter(int month, int day) const { return m_snowPossible && normalLow(month, day) <= 40; }
    bool isSummer(int month, int day) const { return normalHigh(month, day) >= 84; }
    const std::string& key() const { return m_key; }
    // The highest UV index of a clear day at the date.
    int clearSkyUV(int month, int day) const;

private:
    SampleClimate() = default;
    static int interpolated(const int (&monthly)[12], int month, int day);

    std::string m_key;
    double m_latitude { 0 };
    const int (*m_highs)[12] { nullptr };
    const int (*m_lows)[12] { nullptr };
    // How often the place's days bring rain, 0 to 1.
    double m_wetness { 0 };
    bool m_snowPossible { false };
};
