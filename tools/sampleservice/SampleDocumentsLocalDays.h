#pragma once

#include "platform/base/Clock.h"
#include "platform/intl/Calendar.h"
#include "platform/values/Value.h"

#include <optional>
#include <string>

// The parts of a place's weather document that follow the place's own calendar: the daily
// forecasts (dated at 07:00 of each local day), the day-part narratives (07:00 and 19:00) and the
// sunrise and sunset of each day. Moving them by whole hours, as the rest of a document is moved,
// would carry their local times of day with the clock and across daylight-saving changes, so they
// are dated again for the place's present local dates instead, as a real service sends them.
namespace SampleDocumentsLocalDays {

// The first hour of a forecast day and of its night part, in the place's zone.
constexpr int kDayStarts = 7;
constexpr int kNightStarts = 19;
// From this hour of the place's day on, the first day's day part is over and no longer sent.
constexpr int kDayPartEnds = 15;

struct SunTimes {
    platform::TimeInterval sunrise { 0 };
    platform::TimeInterval sunset { 0 };
};

// Sunrise and sunset of the local day whose noon (in the place's own zone) is `localNoon`, at a
// place (degrees, north and east positive), by the standard sunrise equation; nothing where the
// sun does not rise or does not set that day. The day is the place's civil day, so a zone far
// from the place's solar time (UTC+13 at 175 degrees west) still gets its own day's sun.
std::optional<SunTimes> sunTimes(platform::TimeInterval localNoon, double latitude, double longitude);

// The name a forecast service gives the day part that begins on a local date (`weekday` 1 for
// Sunday to 7), `days` after today: "Today" and "Tonight" for today's, "Overnight" for the night
// begun the evening before while it lasts, the weekday ("Wednesday", "Wednesday Night") after.
std::string dayPartName(int days, bool night, int weekday);

// Seconds since 1970 of hour:minute on the local day `days` after the local date of `now`, in the
// calendar's zone; the calendar carries days over month ends and moves a wall time that daylight
// saving skips.
std::optional<platform::TimeInterval> localTime(
    const platform::Calendar&, platform::TimeInterval now, int days, int hour, int minute = 0);

// Where a place root's "Location" says the place is: its zone ("zoneInfo") and coordinate, when
// both are given and valid.
struct PlaceLocation {
    platform::TimeZone zone;
    double latitude { 0 };
    double longitude { 0 };
};
std::optional<PlaceLocation> placeLocation(const platform::Value& location);

// The aggregate document (an array of place roots) with the local-day parts of every root whose
// "Location" names its zone ("zoneInfo") dated again for the moment `now`. Roots without a known
// zone are left as they are.
platform::Value datedForPresentLocalDays(platform::Value aggregate, platform::TimeInterval now);

} // namespace SampleDocumentsLocalDays
