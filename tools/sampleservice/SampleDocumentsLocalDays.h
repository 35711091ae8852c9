#pragma once

#include "platform/base/Clock.h"
#include "platform/values/Value.h"

#include <optional>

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

// Sunrise and sunset of a civil date at a place (degrees, north and east positive), by the
// standard sunrise equation; nothing where the sun does not rise or does not set that day.
std::optional<SunTimes> sunTimes(int year, int month, int day, double latitude, double longitude);

// The aggregate document (an array of place roots) with the local-day parts of every root whose
// "Location" names its zone ("zoneInfo") dated again for the moment `now`. Roots without a known
// zone are left as they are.
platform::Value datedForPresentLocalDays(platform::Value aggregate, platform::TimeInterval now);

} // namespace SampleDocumentsLocalDays
