#pragma once

#include "platform/net/LoopbackServer.h"

#include <optional>

// The sample data service's small HTML pages for the safety links of the Storm Desk and the
// severe-alert popup:
//
//   /safety/kzready-storm             storm readiness on the mobile web site (any query)
//   /emergency-management/mobile/     the emergency-management agency's mobile site
//   /relief/                          the relief organisation's site
//
// Nothing for any other path.
namespace SampleSafetyRoutes {

std::optional<platform::LoopbackServer::Answer> answerFor(const platform::LoopbackServer::Request&);

} // namespace SampleSafetyRoutes
