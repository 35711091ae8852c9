#pragma once

#include "platform/base/Clock.h"
#include "platform/net/LoopbackServer.h"

#include <optional>
#include <string>

// The sample service's stand-in for the tile server:
//
//   /TileServer/serieslist.do                          the series list, made from the clock
//   /TileServer/imgs/<layer>/<date>/<quadkey>.png      a tile of a frame
//   /TileServer/ff/<layer>/<run>/<date>/<quadkey>.png  a tile of a forecast frame of that run
//
// Tiles come from our own generator. An unknown layer, a date out of form or a quadkey that is not
// digits 0 to 3 answers 404; a path not under "/TileServer/" gets nothing here.
//
// Frame dates are compact UTC texts ("202506151200"); a forecast frame's date is its run's date,
// "f" and the minutes ahead of the run ("202506151100f045"), so two runs never share one.
namespace SampleTileRoutes {

std::optional<platform::LoopbackServer::Answer> answerFor(const platform::LoopbackServer::Request&);

// The series list of the moment `now` (seconds since 1970).
std::string seriesListDocument(platform::TimeInterval now);

// The time a frame date names: a plain date, or a forecast date whose run is `run` when given.
std::optional<platform::TimeInterval> frameTimeForDate(
    const std::string& date, const std::optional<std::string>& run = std::nullopt);

} // namespace SampleTileRoutes
