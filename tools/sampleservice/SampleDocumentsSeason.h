#pragma once

#include "platform/base/Clock.h"
#include "platform/values/Value.h"

// The weather in a place's documents made for the present date: the samples are written for one
// June afternoon, and served at any other time their values are those a person would believe of
// the place on its present local date, from its climate (`SampleClimate`): observations, hourly
// and quarter-hour forecasts, days and their parts, narratives, pollen, the next precipitation and
// the severe-weather alerts, whose texts name the times of their own end dates in the zone's
// abbreviation of that date. The documents keep their shapes: only values change, and a key the
// written document lacks is not added. A place without a known climate or zone is left as it is.
namespace SampleDocumentsSeason {

// The aggregate document (an array of place roots), once its dates are those of the present
// (`SampleDocumentsLocalDays::datedForPresentLocalDays`).
platform::Value withPresentWeather(platform::Value aggregate, platform::TimeInterval now);

// The marine document of a place: its forecast periods named by the local mornings (08:00) and
// evenings (20:00) they start at, from the one under way, with the sea's temperature of the season.
platform::Value marineWithPresentWeather(
    platform::Value marine, double latitude, double longitude, const char* zoneName, platform::TimeInterval now);

} // namespace SampleDocumentsSeason
