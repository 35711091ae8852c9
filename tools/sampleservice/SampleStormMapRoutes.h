#pragma once

#include "platform/net/LoopbackServer.h"

#include <optional>

// The sample data service's stand-ins for the active-storm maps of the map-image server, drawn at
// the size their names give, as the storm pages show them:
//
//   /images/maps/tropical/map_<kind><NN>_ltst_5nh<basin>_enus_600x405.jpg
//   /images/maps/forecast/map_tropwnd<NN>_ltst_5nh<basin>_enus_600x405.jpg
//
// with <kind> one of "tropinfo", "tropprjpath", "tropalrt", "huralrt", <NN> the storm's number of
// two digits and <basin> "ato" (Atlantic) or "pao" (eastern Pacific). Nothing for any other path.
namespace SampleStormMapRoutes {

std::optional<platform::LoopbackServer::Answer> answerFor(const platform::LoopbackServer::Request&);

} // namespace SampleStormMapRoutes
