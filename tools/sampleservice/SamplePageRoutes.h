#pragma once

#include "platform/net/LoopbackServer.h"

#include <optional>

// The sample data service's small web pages of our own, shown in the in-app browser and the web
// page screens:
//
//   /legal/<language>/EULA-iOS.html, /legal/<language>/Terms.html, /legal/<language>/Privacy.html
//       the licence, the terms of use and the privacy policy, for the languages en, fr, de, pt, zh, es
//   /about/music.html       the page of the credits' music
//   /about/bonus.html       the about screen's second link
//   /safety/kzready-storm, /emergency-management/mobile/, /relief/
//       the storm-readiness, emergency-management and disaster-relief pages
//
// Nothing for any other path.
namespace SamplePageRoutes {

std::optional<platform::LoopbackServer::Answer> answerFor(const platform::LoopbackServer::Request&);

} // namespace SamplePageRoutes
