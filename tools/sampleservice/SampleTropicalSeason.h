#pragma once

#include "platform/base/Clock.h"
#include "platform/values/Value.h"

#include <string>

// The tropical documents made for the present date. In the Atlantic season (1 June to 30
// November) the written storms stand as they are; out of it the eastern Pacific storm is gone (its
// season ends the same day) and the Atlantic hurricane near the coast becomes what the winter
// sometimes brings, a subtropical storm over the open ocean far from land, so the storm pages keep
// a storm to show. The bulletin is issued at the latest advisory time (5 and 11, morning and
// evening, Eastern time) and, out of season, speaks of the season's end.
namespace SampleTropicalSeason {

bool isAtlanticSeason(platform::TimeInterval now);
platform::Value stormsForPresent(platform::Value storms, platform::TimeInterval now);
std::string bulletinForPresent(std::string bulletin, platform::TimeInterval now);

} // namespace SampleTropicalSeason
