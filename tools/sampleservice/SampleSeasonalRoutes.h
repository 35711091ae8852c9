#pragma once

#include "platform/net/LoopbackServer.h"

#include <optional>
#include <string>
#include <vector>

// The sample data service's stand-ins for the seasonal maps of the map-image server, drawn here:
//
//   /images/maps/pt_BR/health/tree_pol_440x297.jpg    tree pollen, 440 x 297
//   /images/maps/pt_BR/health/rag_pol_440x297.jpg     weed pollen, 440 x 297
//   /images/maps/pt_BR/health/grass_pol_440x297.jpg   grass pollen, 440 x 297
//   /images/maps/health/map_flu_ltst_4namus_enus_600x405.jpg   flu activity, 600 x 405
//
// A map switched to failing answers 503 until it is switched back. Nothing for any other path.
namespace SampleSeasonalRoutes {

std::vector<std::string> mapPaths();
void setMapFailing(const std::string& path, bool failing);
void resetMapFailures();

std::optional<platform::LoopbackServer::Answer> answerFor(const platform::LoopbackServer::Request&);

} // namespace SampleSeasonalRoutes
